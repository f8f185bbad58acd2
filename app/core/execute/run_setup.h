// The tester calls of a run's set-up, shared by the run engine and the benchmark engine: media
// and flow control, learning frames, stream counters and trailers. The callers own the waits
// between them (LearningMs after SendLearning, MediaWaitMs after the media).
#pragma once

#include "core/config/test_config.h"
#include "core/execute/run_templates.h"
#include "core/shell/tester_api.h"

#include <cstdint>

namespace qx::app {

inline constexpr int kLearningMs = 2000;

// Media type and flow control of the transmitting port (flow control off), then of the
// receiving port (flow control on, so that it can send PAUSE frames).
void SetupTxMedia(TesterApi& library, const TestConfig& cfg, const RunPorts& ports);
void SetupRxMedia(TesterApi& library, const TestConfig& cfg, const RunPorts& ports);
// The wait after the media: until the calendar second is past the current one plus 3.
int MediaWaitMs(int64_t calendarMs);

// Learning frames from both ports (the transmitting port's from SA, the other's from DA), then
// their end with every counter cleared.
void SendLearning(TesterApi& library, const TestConfig& cfg, const RunPorts& ports);
void EndLearning(TesterApi& library);

// Stream counters on both ports, the trailer inserted by the transmitting port and read by the
// receiving one.
void EnableStreamCounters(TesterApi& library, const RunPorts& ports);
// Stream counters, then the port counters, of both ports.
void ClearCounters(TesterApi& library);

} // namespace qx::app
