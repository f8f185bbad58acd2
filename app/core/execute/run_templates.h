// Frame templates of a test run: learning frames, the test streams with their trailer, and the
// PAUSE frames by which the receiving port limits the DUT's egress. Pure: records in, records out.
#pragma once

#include "api/qx250vtapi.h"
#include "core/config/test_config.h"

#include <vector>

namespace qx::app {

// Ports of a test: 0 sends from Port A to Port B, anything else the reverse.
struct RunPorts {
    int tx = 1;
    int rx = 2;
};
RunPorts PortsOf(const TestConfig& cfg);

// Template 1 and the only one of `port`: 100 broadcast frames of 60 bytes from `source`.
TxPktTemplate LearningTemplate(int port, const std::array<uint8_t, kMacLength>& source);

// The templates of the transmitting port: enabled streams 1..8 in order, numbered 1, 2, ...,
// each carrying its configured stream number and the "xtra" trailer; the last one is marked.
std::vector<TxPktTemplate> StreamTemplates(const TestConfig& cfg, int txPort);

// The PAUSE templates of the receiving port by RxUtil: index 0 one frame holding the DUT for
// good, 1..19 a holding and a releasing frame with PauseGap bit times after it, 20 none.
// PauseGap is taken from cfg as it is: run CalcPauseGap first.
std::vector<TxPktTemplate> PauseTemplates(const TestConfig& cfg, int rxPort);

} // namespace qx::app
