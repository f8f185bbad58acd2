// The program's one global record: mode, stop event, test configuration, settings, viewer
// slots, versions and paths, and the device statistics the report callback fills.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/config/test_config.h"
#include "core/shell/waits.h"
#include "core/stats/debug_log_queue.h"
#include "core/stats/decoder_inputs.h"
#include "core/stats/device_state.h"
#include "core/stats/host_clock.h"
#include "core/stats/port_stat_store.h"

namespace qx::app {

inline constexpr int kReportViewerSlots = 100;
inline constexpr const char* kAPVersion = "v1.2b002";
inline constexpr const char* kReleaseDate = "2011/02/10";

// Zero (empty) at process start. The GUI thread owns every field except the statistics members
// (Device, PortStats, DecoderInputs, DebugLog), which are safe to use from the receive thread.
struct TorvoQoSAP_APInfo_T {
    uint16_t DemoMode = 0;
    ManualResetEvent StopEvent; // GUI thread only
    TestConfig Cfg;             // the one test configuration block
    uint8_t EnableSaveLog = 0;
    int32_t SaveLogInterval = 0;                                // seconds
    std::array<std::string, kReportViewerSlots> ReportFileName; // "" = free slot
    std::string TesterMAC;                                      // "00-80-C8-00-00-01" form
    std::string APIVersion;
    std::string APVersion;
    std::string ReleaseDate;
    std::string StartDir;   // without a trailing separator
    std::string DutProfile; // the verdict's DUT profile: a built-in name or a file; "" = default

    // HWVersion, HWDebugVersion and MediaType live here, written by the report dispatcher.
    qx::stats::DeviceState Device;
    qx::stats::PortStatStore PortStats;           // index port - 1 through port 1 or 2
    qx::stats::SharedDecoderInputs DecoderInputs; // StreamPktRate, TxPort, RxPort, DebugLogOn
    qx::stats::DebugLogQueue DebugLog;            // decoder lines for the debug log window
    qx::stats::SystemHostClock Clock;
};

// The one instance.
TorvoQoSAP_APInfo_T& APInfo();

// StartDir followed by a relative path such as "/cfg/testcfg.cfg".
std::string StartPath(const std::string& relative);

} // namespace qx::app
