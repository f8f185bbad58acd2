// The close sequence: leaves the tester neutral (trailers off, stream counters, capture, UDF
// counters and counters stopped, default capture settings, both ports auto-negotiating,
// transmission stopped, TAP mode) and ends the library, naming each step in a progress window.
#pragma once

#include <string>

#include "core/shell/tester_api.h"

namespace qx::app {

class ShutdownProgress {
public:
    virtual ~ShutdownProgress() = default;
    virtual void show(int left, int top, int width, int height, int maximum) = 0;
    virtual void step(int position, const std::string& text) = 0;
};

inline constexpr int kShutdownSteps = 16;

// Text of step n (0..15).
const char* ShutdownStepText(int n);

// The neutral capture configuration of port.
RxCaptureConfig NeutralCaptureConfig(uint32_t port);

// Shows the progress window and runs the sixteen steps; lib null (demo mode) makes no library
// call. With the real library step 15 ends the process with exit status 1 and never returns.
void RunShutdownSteps(TesterApi* lib, ShutdownProgress& progress);

} // namespace qx::app
