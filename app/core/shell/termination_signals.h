// SIGTERM and SIGHUP (a logout, a service manager, kill) reach the GUI thread as a close
// request, so the tester is left neutral as when the user closes the window.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace qx::app {

class TerminationSignals {
public:
    // Installs the handlers; onSignal runs on the thread that constructed this object, from its
    // event loop. One instance per process.
    explicit TerminationSignals(std::function<void()> onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    std::function<void()> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace qx::app
