// The road of a report from the library's receive thread to the windows: the dispatcher over
// the global record's statistics, and a bridge that hands what the windows must show to the
// GUI thread by queued calls, in order of arrival.
#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "core/stats/report_dispatcher.h"

namespace qx::app {

class GuiReportBridge final : public qx::stats::ReportObserver {
public:
    // Construct on the GUI thread: queued calls run on the thread that built the bridge.
    GuiReportBridge();

    // GUI thread. Until set, a media report only stores its code.
    void setMediaHandler(std::function<void(int port)> onMedia);
    // GUI thread: called after debug log lines arrived in the empty queue.
    void setDebugLogHandler(std::function<void()> onLines);

    // Any thread.
    void portMediaReported(int port) override;
    void debugLinesPending();

private:
    QObject context_;
    std::function<void(int)> onMedia_;
    std::function<void()> onLines_;
};

// The first call builds the dispatcher over APInfo's statistics with the bridge as its
// observer and installs it for RxPktCallback; later calls return the same bridge. Both live
// until the process ends, so a receive thread still running at exit never sees them freed.
// First call on the GUI thread, before Torvo_SYS_Init.
GuiReportBridge& InstallReportDispatch();

} // namespace qx::app
