// Any bytes as a request to the capture helper, and as its reply to the library: a name comes
// out only of a well-formed request, and it is always one the kernel could take.
#include "api/capture_helper/helper_protocol.h"

#include <cstdlib>
#include <string>

using namespace qx::helper;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const std::string name = readRequest(data, size, error);
    if (name.empty() == error.empty())
        std::abort();
    if (!name.empty()) {
        Request again;
        if (size != kRequestBytes || name.size() >= kNameBytes || !makeRequest(name, again) ||
            std::string(again.begin(), again.end()) != std::string(data, data + size))
            std::abort();
    }
    Status status;
    std::string text;
    if (readReply(data, size, status, text)) {
        if (text.size() > kReplyTextBytes || text.find('\n') != std::string::npos)
            std::abort();
        const Reply again = makeReply(status, text);
        if (!readReply(again.data(), again.size(), status, text))
            std::abort();
    }
    return 0;
}
