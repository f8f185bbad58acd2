// Decoder inputs shared between the GUI thread and the receive thread.
#include "core/stats/decoder_inputs.h"

namespace qx::stats {

SharedDecoderInputs::SharedDecoderInputs() {
    // The debug log window starts with its log on.
    inputs_.DebugLogOn = true;
}

void SharedDecoderInputs::setStreamPktRates(const std::array<int32_t, kStreamCount>& rates) {
    std::lock_guard<std::mutex> lock(m_);
    inputs_.StreamPktRate = rates;
}

void SharedDecoderInputs::setPorts(int32_t txPort, int32_t rxPort) {
    std::lock_guard<std::mutex> lock(m_);
    inputs_.TxPort = txPort;
    inputs_.RxPort = rxPort;
}

void SharedDecoderInputs::setDebugLogOn(bool on) {
    std::lock_guard<std::mutex> lock(m_);
    inputs_.DebugLogOn = on;
}

DecoderInputs SharedDecoderInputs::decoderInputs() const {
    std::lock_guard<std::mutex> lock(m_);
    return inputs_;
}

} // namespace qx::stats
