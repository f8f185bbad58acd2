// A chart saved as a picture, as the saved report viewer's "Save Chart" and the benchmark window
// do it: the same dialog, formats and message.
#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace qx::app {

// The "Save Chart" dialog in `folder` with the bmp, jpg and png filters. Returns the name ("" for
// cancel; a name typed without extension takes the chosen filter's) and whether jpg was chosen.
QString ChooseChartFile(QWidget* parent, const QString& folder, bool& jpeg);

// `picture` to `fileName`: ".jpg"/".jpeg" (or `jpeg`) as JPEG with quality 100, ".png" as PNG,
// anything else as BMP, at 96 dpi. Creates the folder when missing. Returns an error text, or
// empty.
QString SaveChartPicture(QImage picture, const QString& fileName, bool jpeg);

} // namespace qx::app
