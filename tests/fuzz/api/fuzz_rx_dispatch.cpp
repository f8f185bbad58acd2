// Any bytes as one or two frames received from the adapter. The first byte selects the capture
// flags and whether the previous upload part is kept, so sequences of uploads are explored too.
#include "api/proto/dispatch.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace qx::proto;

namespace {

class CheckingSink : public DispatchSink {
public:
    void wakeSlots(uint16_t) override {}
    void passUp(const uint8_t* f, size_t len, uint32_t, uint32_t) override {
        // Touch every byte handed up: a read outside the buffers is caught by the sanitizers.
        unsigned sum = 0;
        for (size_t i = 0; i < len; ++i)
            sum += f[i];
        sink_ += sum;
        if (len > kReassemblyLen)
            std::abort();
    }
    void deliverMediaReport(unsigned port, uint16_t) override {
        if (port != 1 && port != 2)
            std::abort();
    }
    void sendUploadAck(unsigned port) override {
        if (port != 1 && port != 2)
            std::abort();
    }
    unsigned sink_ = 0;
};

PortRxState gPorts[2];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    gPorts[0].captureOn = control & 1;
    gPorts[1].captureOn = (control >> 1) & 1;
    if ((control & 4) == 0) {
        gPorts[0].reset();
        gPorts[1].reset();
    }
    // Bytes 1-2 give where the first frame ends, so a first part can meet its continuation.
    if (size < 3)
        return 0;
    const uint8_t* rest = data + 3;
    const size_t left = size - 3;
    const size_t firstLen = (size_t{data[1]} << 8 | data[2]) % (left + 1);
    CheckingSink sink;
    std::vector<uint8_t> buf(rest, rest + firstLen);
    dispatchFrame(buf.data(), buf.size(), 0, 0, gPorts, sink);
    if (firstLen < left) {
        std::vector<uint8_t> buf2(rest + firstLen, rest + left);
        dispatchFrame(buf2.data(), buf2.size(), 0, 0, gPorts, sink);
    }
    return 0;
}
