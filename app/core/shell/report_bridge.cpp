// Queued hand-over of reports to the GUI thread.
#include "core/shell/report_bridge.h"

#include <QMetaObject>

#include "core/shell/ap_info.h"

namespace qx::app {

GuiReportBridge::GuiReportBridge() = default;

void GuiReportBridge::setMediaHandler(std::function<void(int)> onMedia) {
    onMedia_ = std::move(onMedia);
}

void GuiReportBridge::setDebugLogHandler(std::function<void()> onLines) {
    onLines_ = std::move(onLines);
}

void GuiReportBridge::portMediaReported(int port) {
    // Queued even on the GUI thread (the link-status report of Torvo_LC_GetLinkStatus), so
    // every report is shown in the order it arrived.
    QMetaObject::invokeMethod(
        &context_,
        [this, port] {
            if (onMedia_)
                onMedia_(port);
        },
        Qt::QueuedConnection);
}

void GuiReportBridge::debugLinesPending() {
    QMetaObject::invokeMethod(
        &context_,
        [this] {
            if (onLines_)
                onLines_();
        },
        Qt::QueuedConnection);
}

GuiReportBridge& InstallReportDispatch() {
    static GuiReportBridge* bridge = [] {
        auto& info = APInfo();
        auto* b = new GuiReportBridge;
        auto* dispatcher = new qx::stats::ReportDispatcher(
            info.Device, info.PortStats, info.DecoderInputs, info.DebugLog, info.Clock, b);
        info.DebugLog.setOnPending([b] { b->debugLinesPending(); });
        qx::stats::installReportDispatcher(dispatcher);
        return b;
    }();
    return *bridge;
}

} // namespace qx::app
