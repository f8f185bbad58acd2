// Timers and clocks of the run engine.
#include "core/execute/run_clock.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace qx::app {

// A speed of zero or below falls back to 1.0, so the division in startTimer never uses zero or a
// negative value.
QtRunClock::QtRunClock(double speed, QObject* parent)
    : QObject(parent), speed_(speed > 0 ? speed : 1.0),
      calendarBase_(QDateTime::currentMSecsSinceEpoch()) {
    elapsed_.start();
}

QtRunClock::~QtRunClock() {
    // Timers still pending at destruction are deleted here; stopped ones were already handed to
    // deleteLater.
    for (auto& [id, t] : timers_)
        delete t;
}

RunClock::TimerId QtRunClock::startTimer(int ms, bool repeat, std::function<void()> f) {
    const TimerId id = next_++;
    auto* t = new QTimer(this);
    t->setTimerType(Qt::PreciseTimer);
    t->setSingleShot(!repeat);
    // The interval is scaled down by speed: 1000 ms at speed 4 becomes 250 ms; a negative ms
    // becomes 0.
    t->setInterval(static_cast<int>(std::lround(std::max(0, ms) / speed_)));
    connect(t, &QTimer::timeout, this, [this, id, repeat, f = std::move(f)] {
        if (!repeat)
            stopTimer(id); // before f, which may start the next timer
        f();
    });
    timers_[id] = t;
    t->start();
    return id;
}

void QtRunClock::stopTimer(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    it->second->stop();
    // deleteLater, not delete, because stopTimer can run inside this timer's own timeout handler.
    it->second->deleteLater(); // may be inside its own timeout
    timers_.erase(it);
}

int64_t QtRunClock::monotonicMs() const {
    // Elapsed real time is scaled up by speed: 250 real ms at speed 4 read as 1000 ms, in step
    // with the shortened intervals.
    return static_cast<int64_t>(static_cast<double>(elapsed_.elapsed()) * speed_);
}

int64_t QtRunClock::calendarMs() const {
    // At normal speed the real wall clock is read each time; otherwise the calendar moves from its
    // construction time at the scaled monotonic rate.
    if (speed_ == 1.0)
        return QDateTime::currentMSecsSinceEpoch();
    return calendarBase_ + monotonicMs();
}

ManualRunClock::ManualRunClock(int64_t calendarStartMs) : calendarBase_(calendarStartMs) {}

RunClock::TimerId ManualRunClock::startTimer(int ms, bool repeat, std::function<void()> f) {
    const TimerId id = next_++;
    const int interval = std::max(0, ms);
    timers_[id] = Timer{now_ + interval, interval, repeat, std::move(f)};
    return id;
}

void ManualRunClock::stopTimer(TimerId id) {
    timers_.erase(id);
}

void ManualRunClock::advance(int64_t ms) {
    const int64_t end = now_ + std::max<int64_t>(0, ms);
    // The earliest due timer is searched for again after each call, because f may start or stop
    // timers; on equal due times the lowest id fires first.
    for (;;) {
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.due <= end &&
                (next == timers_.end() || it->second.due < next->second.due))
                next = it;
        if (next == timers_.end())
            break;
        now_ = std::max(now_, next->second.due);
        // f is copied before the entry can be erased, since erasing destroys the stored function.
        std::function<void()> f = next->second.f;
        if (next->second.repeat)
            next->second.due += std::max(1, next->second.interval);
        else
            timers_.erase(next);
        f();
    }
    // now_ ends at the requested time even when the last timer fired earlier.
    now_ = end;
}

void ManualRunClock::runUntil(const std::function<bool()>& done, int64_t limitMs, int64_t stepMs) {
    // done is checked before each step; example: limit 1000 and step 100 give at most 10 advances,
    // after which it returns even if done is still false.
    for (int64_t t = 0; t < limitMs && !done(); t += stepMs)
        advance(stepMs);
}

} // namespace qx::app
