// What the counter decoder needs from the rest of the program: the per-stream rate limits of
// the test configuration, the ports of the current test, the media code of the report's port
// and whether the debug log is on.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "core/stats/port_stat.h"

namespace qx::stats {

struct DecoderInputs {
    std::array<int32_t, kStreamCount> StreamPktRate{}; // nominal frames/s per stream: the limit
    int32_t TxPort = 0;                                // 0 until a test has set it
    int32_t RxPort = 0;
    uint32_t MediaType = 0; // of the report's port
    bool DebugLogOn = false;
};

// Gives the decoder its inputs on the thread that decodes. MediaType is filled in by the
// dispatcher from the stored media codes.
class DecoderInputSource {
public:
    virtual ~DecoderInputSource() = default;
    virtual DecoderInputs decoderInputs() const = 0;
};

// Inputs set on the GUI thread (configuration applied, test started, log window button) and read
// by the receive thread. The lock is held only to copy a few words.
class SharedDecoderInputs final : public DecoderInputSource {
public:
    SharedDecoderInputs();

    void setStreamPktRates(const std::array<int32_t, kStreamCount>& rates);
    void setPorts(int32_t txPort, int32_t rxPort);
    void setDebugLogOn(bool on);

    DecoderInputs decoderInputs() const override;

private:
    mutable std::mutex m_;
    DecoderInputs inputs_;
};

} // namespace qx::stats
