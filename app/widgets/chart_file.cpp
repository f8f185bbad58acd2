// Chart pictures.
#include "widgets/chart_file.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace qx::app {

// Asks for a chart file name with the bmp, jpg and png filters, and writes a picture to it at 96
// dpi in the format of the filter or the name's extension.
QString ChooseChartFile(QWidget* parent, const QString& folder, bool& jpeg) {
    QString filter;
    const QString name = QFileDialog::getSaveFileName(
        parent, "Save Chart", folder, "bmp file (*.bmp);;jpg file (*.jpg);;png file (*.png)",
        &filter);
    // The flag follows the filter even when the typed name has another extension; SaveChartPicture
    // then still writes JPEG.
    jpeg = filter.startsWith("jpg");
    // A cancelled dialog, or a name that already has an extension, is returned as it is.
    if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + (jpeg ? ".jpg" : filter.startsWith("png") ? ".png" : ".bmp");
}

QString SaveChartPicture(QImage picture, const QString& fileName, bool jpeg) {
    const QFileInfo info(fileName);
    QDir().mkpath(info.absolutePath());
    const QString suffix = info.suffix().toLower();
    constexpr int kDotsPerMeter = 3780; // 96 dpi
    picture.setDotsPerMeterX(kDotsPerMeter);
    picture.setDotsPerMeterY(kDotsPerMeter);
    // Drawn into a side file and renamed, so a failed save leaves neither a cut picture nor a
    // temporary file behind.
    const QString part = info.absoluteFilePath() + ".part";
    bool ok = false;
    if (jpeg || suffix == "jpg" || suffix == "jpeg")
        ok = picture.save(part, "JPG", 100);
    else if (suffix == "png")
        ok = picture.save(part, "PNG", -1);
    else
        ok = picture.save(part, "BMP", -1);
    if (ok) {
        // The old file is removed first because QFile::rename does not overwrite an existing file.
        QFile::remove(info.absoluteFilePath());
        ok = QFile::rename(part, info.absoluteFilePath());
    }
    if (!ok) {
        QFile::remove(part);
        return QString("Cannot save the chart as \"%1\".").arg(fileName);
    }
    return {};
}

} // namespace qx::app
