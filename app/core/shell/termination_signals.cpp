/*
 * Turns SIGTERM and SIGHUP into a call of the handler on the constructing thread: the signal
 * handler writes one byte into one end of a socket pair, and a QSocketNotifier on the other end
 * drains all waiting bytes and runs the handler from the event loop. The destructor restores
 * default handling before it closes both ends.
 */
#include "core/shell/termination_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qx::app {
namespace {

int g_fds[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the socket.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_fds[0], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> handler)
    : onSignal_(std::move(handler)) {
    // If the socket pair fails, no handler is installed and both signals keep their default
    // action.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(g_fds[1], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char buf[16];
        while (read(g_fds[1], buf, sizeof buf) > 0) {
        }
        if (onSignal_)
            onSignal_();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

TerminationSignals::~TerminationSignals() {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    notifier_.reset();
    for (int& fd : g_fds) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

} // namespace qx::app
