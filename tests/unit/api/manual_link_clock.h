// The link's clock for its unit tests. Time moves only while nothing is on its way: a wait or
// sleep that finds the tester quiet (no frame queued or being delivered) moves the clock straight
// to its end, so a wait that no reply ends costs no real time, and a reply that is coming always
// ends its wait at the same clock reading.
#pragma once

#include "api/link_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qx::test {

class ManualLinkClock final : public api::LinkClock {
public:
    using Sys = std::chrono::system_clock;

    ManualLinkClock(Sys::time_point calendarStart, std::function<bool()> quiet)
        : calendarStart_(calendarStart), quiet_(std::move(quiet)) {}

    Steady::time_point now() const override {
        return Steady::time_point(Steady::duration(ticks_.load()));
    }
    Sys::time_point calendarNow() const override {
        return calendarStart_ + std::chrono::duration_cast<Sys::duration>(now().time_since_epoch());
    }
    int64_t calendarSeconds() const override {
        return std::chrono::floor<std::chrono::seconds>(calendarNow().time_since_epoch()).count();
    }
    void waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                   Steady::time_point until, const std::function<bool()>& ready) const override {
        const auto limit = Steady::now() + kStuck;
        while (!ready() && !passed(until, limit))
            cv.wait_for(lock, std::chrono::milliseconds(1));
    }
    void sleepUntil(Steady::time_point until) const override {
        const auto limit = Steady::now() + kStuck;
        while (!passed(until, limit))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Moves the clock on by d (never back).
    void advance(Steady::duration d) { ticks_ += d.count(); }
    // Moves the calendar to `ms` after the start of its next whole second.
    void toNextSecond(std::chrono::milliseconds ms) {
        const auto cal = calendarNow();
        const auto next = std::chrono::floor<std::chrono::seconds>(cal) + std::chrono::seconds(1);
        advance(next - cal + ms);
    }

private:
    // Real time after which a wait that never finds the tester quiet counts as stuck.
    static constexpr std::chrono::seconds kStuck{5};

    // True once the clock is at until, moving it there when the tester is quiet.
    bool passed(Steady::time_point until, Steady::time_point realLimit) const {
        if (now() >= until)
            return true;
        const bool stuck = Steady::now() > realLimit;
        if (!quiet_() && !stuck)
            return false;
        EXPECT_FALSE(stuck) << "a wait on the manual clock never saw the tester quiet";
        auto t = ticks_.load();
        while (t < until.time_since_epoch().count() &&
               !ticks_.compare_exchange_weak(t, until.time_since_epoch().count())) {
        }
        return true;
    }

    Sys::time_point calendarStart_;
    std::function<bool()> quiet_;
    mutable std::atomic<Steady::rep> ticks_{0};
};

} // namespace qx::test
