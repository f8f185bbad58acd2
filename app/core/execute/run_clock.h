// Time as the run engine sees it: one-shot and repeating timers, a monotonic millisecond count
// and the calendar time. The program uses Qt's timers; tests and benchmarks move a manual clock.
#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>

class QTimer;

namespace qx::app {

class RunClock {
public:
    using TimerId = int;
    virtual ~RunClock() = default;
    // Calls f after ms (and every ms after that when repeat) until stopTimer. Never calls f
    // from inside startTimer.
    virtual TimerId startTimer(int ms, bool repeat, std::function<void()> f) = 0;
    virtual void stopTimer(TimerId id) = 0; // unknown or finished ids are ignored
    virtual int64_t monotonicMs() const = 0;
    virtual int64_t calendarMs() const = 0; // since 1970
    uint32_t calendarSeconds() const { return static_cast<uint32_t>(calendarMs() / 1000); }
};

// Qt timers on the calling thread's event loop. `speed` above 1 runs every wait that much
// faster (and the calendar with it); end-to-end tests use it to cover many runs quickly.
class QtRunClock final : public QObject, public RunClock {
public:
    explicit QtRunClock(double speed = 1.0, QObject* parent = nullptr);
    ~QtRunClock() override;
    TimerId startTimer(int ms, bool repeat, std::function<void()> f) override;
    void stopTimer(TimerId id) override;
    int64_t monotonicMs() const override;
    int64_t calendarMs() const override;

private:
    double speed_;
    QElapsedTimer elapsed_;
    int64_t calendarBase_;
    TimerId next_ = 1;
    std::map<TimerId, QTimer*> timers_;
};

// Time moves only through advance(): due timers fire in order of their due time.
class ManualRunClock final : public RunClock {
public:
    explicit ManualRunClock(int64_t calendarStartMs = 1'700'000'000'000);
    TimerId startTimer(int ms, bool repeat, std::function<void()> f) override;
    void stopTimer(TimerId id) override;
    int64_t monotonicMs() const override { return now_; }
    int64_t calendarMs() const override { return calendarBase_ + now_; }

    void advance(int64_t ms); // fires every timer due up to now + ms, in order
    void runUntil(const std::function<bool()>& done, int64_t limitMs, int64_t stepMs = 100);
    size_t activeTimers() const { return timers_.size(); }

private:
    struct Timer {
        int64_t due;
        int interval;
        bool repeat;
        std::function<void()> f;
    };
    int64_t now_ = 0;
    int64_t calendarBase_;
    TimerId next_ = 1;
    std::map<TimerId, Timer> timers_;
};

} // namespace qx::app
