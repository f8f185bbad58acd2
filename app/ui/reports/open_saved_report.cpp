/*
 * Keeps one viewer pointer per report slot and opens saved report files into those slots.
 * OpenSavedReport takes a slot in the ReportSlots table for the path and reads the file into a new
 * viewer. On success it registers the viewer under that slot, shows it in the MDI area at the
 * slot's geometry, and frees the slot again when the viewer is destroyed. The QPointer entries
 * become null once their viewer is deleted, so ViewerOfSlot then returns null.
 */
#include "ui/reports/open_saved_report.h"

#include "core/reports/chart_colors.h"
#include "core/reports/report_slots.h"
#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"
#include "ui/reports/show_saved_chart_form.h"
#include "widgets/mdi_child.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <array>

namespace qx::app {

namespace {

std::array<QPointer<TTorvoQoSShowSavedChartForm>, kReportSlots>& viewers() {
    static std::array<QPointer<TTorvoQoSShowSavedChartForm>, kReportSlots> v;
    return v;
}

} // namespace

TTorvoQoSShowSavedChartForm* ViewerOfSlot(int slot) {
    return slot >= 0 && slot < kReportSlots ? viewers()[static_cast<size_t>(slot)].data() : nullptr;
}

bool OpenSavedReport(QMdiArea* area, const QString& path) {
    ReportSlots table(APInfo().ReportFileName);
    const std::optional<int> slot = table.take(path.toStdString());
    if (!slot || !area)
        return false;

    if (const ColorReadResult colors = LoadChartColors(APInfo().StartDir); colors.error)
        showMessage(*colors.error);
    auto* viewer = new TTorvoQoSShowSavedChartForm(path);
    const ReportReadResult read = viewer->ReadReportFile(path);
    // A file that is not a report undoes everything: the viewer is deleted and its slot released
    // before the message appears.
    if (read.notReport) {
        delete viewer;
        table.release(*slot);
        showMessage(*ReportReadMessage(read, path.toStdString()));
        return false;
    }
    viewer->ReportSlot = *slot;
    viewers()[static_cast<size_t>(*slot)] = viewer;
    // Closing the viewer destroys it; its slot is freed then.
    QObject::connect(viewer, &QObject::destroyed,
                     [s = *slot] { ReportSlots(APInfo().ReportFileName).release(s); });
    QMdiSubWindow* sub = addOnDemandChild(area, viewer);
    sub->setWindowTitle(path);
    viewer->btnRefreshAllClick();
    viewer->ApplyViewerColors();
    sub->showNormal();
    sub->setGeometry(ReportSlots::left(), ReportSlots::top(*slot), ReportSlots::width(),
                     ReportSlots::height());
    sub->raise();
    area->setActiveSubWindow(sub);
    // A report that was read with a note still opens; the note appears after the window is in
    // place and active.
    if (const auto note = ReportReadMessage(read, path.toStdString()))
        showMessage(*note);
    return true;
}

} // namespace qx::app
