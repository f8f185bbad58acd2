// The program's waits. Each runs on the GUI thread and keeps serving events (timers, clicks,
// closing the program) while it waits, so a handler can block in one for a whole test run.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace qx::app {

// A manual-reset event used on the GUI thread only: set by stop, reset when a run starts, waited
// on by WaitForStop. Setting it quits every wait on it at once.
class ManualResetEvent {
public:
    void set();
    void reset() { signalled_ = false; }
    bool isSet() const { return signalled_; }

    // Called on every set(); returns a token for unsubscribe().
    int subscribe(std::function<void()> onSet);
    void unsubscribe(int token);

private:
    bool signalled_ = false;
    int nextToken_ = 0;
    std::map<int, std::function<void()>> listeners_;
};

// Serves every pending event, then returns.
void PumpMessages();

// Serves events for ms milliseconds of the monotonic clock.
void WaitMilliseconds(uint32_t ms);

// Serves events until the calendar time in whole seconds is past its start value plus s: lasts
// between s and s + 1 seconds.
void WaitSeconds(uint32_t s);

// Serves events for ms milliseconds; true when the time ran out, false as soon as stop is set
// (at once, without serving anything, when it is set already).
bool WaitForStop(ManualResetEvent& stop, uint32_t ms);

} // namespace qx::app
