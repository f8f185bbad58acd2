// Waits as local event loops ended by a timer or by the stop event.
#include "core/shell/waits.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <utility>

namespace qx::app {

void ManualResetEvent::set() {
    signalled_ = true;
    // A listener may unsubscribe (its wait ends): call copies.
    auto listeners = listeners_;
    for (auto& [token, f] : listeners)
        f();
}

int ManualResetEvent::subscribe(std::function<void()> onSet) {
    const int token = ++nextToken_;
    listeners_.emplace(token, std::move(onSet));
    return token;
}

void ManualResetEvent::unsubscribe(int token) {
    listeners_.erase(token);
}

void PumpMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {

// Runs a local event loop until deadline (ms since the timer started) or until quit by stop.
void serveUntil(const QElapsedTimer& since, qint64 deadlineMs, ManualResetEvent* stop) {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    int token = 0;
    if (stop)
        token = stop->subscribe([&loop] { loop.quit(); });
    // Loop again when a nested loop's quit reached this one early.
    while (since.elapsed() < deadlineMs && !(stop && stop->isSet())) {
        timer.start(static_cast<int>(deadlineMs - since.elapsed()));
        loop.exec();
    }
    if (stop)
        stop->unsubscribe(token);
}

} // namespace

void WaitMilliseconds(uint32_t ms) {
    QElapsedTimer since;
    since.start();
    serveUntil(since, ms, nullptr);
}

void WaitSeconds(uint32_t s) {
    const qint64 startSec = QDateTime::currentSecsSinceEpoch();
    QElapsedTimer since;
    since.start();
    // The end is the first instant at which the whole-second clock reads start + s + 1.
    const qint64 endMs = (startSec + static_cast<qint64>(s) + 1) * 1000;
    while (QDateTime::currentSecsSinceEpoch() <= startSec + static_cast<qint64>(s)) {
        const qint64 left = endMs - QDateTime::currentMSecsSinceEpoch();
        serveUntil(since, since.elapsed() + (left > 0 ? left : 1), nullptr);
    }
}

bool WaitForStop(ManualResetEvent& stop, uint32_t ms) {
    if (stop.isSet())
        return false;
    QElapsedTimer since;
    since.start();
    serveUntil(since, ms, &stop);
    return !stop.isSet();
}

} // namespace qx::app
