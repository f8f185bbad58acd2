// Writing and checking the capture helper's request and reply.
#include "api/capture_helper/helper_protocol.h"

#include <algorithm>
#include <cstring>

namespace qx::helper {

namespace {

// Both request and reply open with these bytes; headerOk reads all four, so each caller checks the
// size first.
constexpr uint8_t kMagic[4] = {'Q', 'X', 'C', 'H'};

bool headerOk(const uint8_t* data) {
    return std::memcmp(data, kMagic, sizeof kMagic) == 0;
}

bool allZero(const uint8_t* begin, const uint8_t* end) {
    return std::all_of(begin, end, [](uint8_t b) { return b == 0; });
}

// Refuses every byte up to and including space, and also DEL, '/' and ':'; bytes from 0x80 up
// pass.
bool nameByteOk(uint8_t b) {
    return b > ' ' && b != 0x7f && b != '/' && b != ':';
}

bool nameOk(const std::string& name) {
    // size() < kNameBytes keeps room for the NUL in the 16-byte field, so a name has 1 to 15
    // bytes.
    return !name.empty() && name.size() < kNameBytes && name != "." && name != ".." &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return nameByteOk(static_cast<uint8_t>(c)); });
}

} // namespace

bool makeRequest(const std::string& name, Request& out) {
    if (!nameOk(name))
        return false;
    // Zeroing first leaves the reserved bytes 5 to 7 and every byte after the name zero, as
    // readRequest demands.
    out.fill(0);
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    out[4] = kProtocolVersion;
    std::memcpy(out.data() + 8, name.data(), name.size());
    return true;
}

std::string readRequest(const uint8_t* data, size_t size, std::string& error) {
    // The first failed check sets error and returns an empty string; nameOk refuses an empty name,
    // so an empty result always means failure.
    if (size != kRequestBytes) {
        error = size < kRequestBytes ? "request truncated" : "request too long";
        return {};
    }
    if (!headerOk(data)) {
        error = "not a capture helper request";
        return {};
    }
    if (data[4] != kProtocolVersion) {
        error = "request version " + std::to_string(data[4]) + " not understood (this helper has " +
                std::to_string(kProtocolVersion) + ")";
        return {};
    }
    if (!allZero(data + 5, data + 8)) {
        error = "request has junk in its reserved bytes";
        return {};
    }
    const uint8_t* name = data + 8;
    const uint8_t* end = name + kNameBytes;
    // For "eth0" the NUL is found at offset 12, and bytes 12 to 23 must then all be zero.
    const uint8_t* nul = std::find(name, end, uint8_t{0});
    if (nul == end) {
        error = "interface name not terminated within 15 bytes";
        return {};
    }
    if (!allZero(nul, end)) {
        error = "request has junk after the interface name";
        return {};
    }
    std::string result(reinterpret_cast<const char*>(name), static_cast<size_t>(nul - name));
    if (!nameOk(result)) {
        error = "not an interface name";
        return {};
    }
    return result;
}

Reply makeReply(Status status, const std::string& text) {
    Reply r{};
    std::memcpy(r.data(), kMagic, sizeof kMagic);
    r[4] = kProtocolVersion;
    r[5] = static_cast<uint8_t>(status);
    // Text past 120 bytes is dropped, so the length always fits the one-byte field.
    const size_t len = std::min(text.size(), kReplyTextBytes);
    r[6] = static_cast<uint8_t>(len);
    std::memcpy(r.data() + 8, text.data(), len);
    return r;
}

bool readReply(const uint8_t* data, size_t size, Status& status, std::string& text) {
    if (size != kReplyBytes || !headerOk(data)) {
        text = "the capture helper's reply is malformed";
        return false;
    }
    if (data[4] != kProtocolVersion) {
        text = "the capture helper speaks another version (" + std::to_string(data[4]) + ")";
        return false;
    }
    const size_t len = data[6];
    // A status above Failed (4), a length past the text field, a nonzero byte 7 or anything but
    // zeros after the text each make the reply malformed.
    if (data[5] > static_cast<uint8_t>(Status::Failed) || len > kReplyTextBytes || data[7] != 0 ||
        !allZero(data + 8 + len, data + kReplyBytes)) {
        text = "the capture helper's reply is malformed";
        return false;
    }
    status = static_cast<Status>(data[5]);
    text.clear();
    // One line of printable text, whatever a helper put there.
    for (size_t i = 0; i < len; ++i) {
        const auto c = static_cast<char>(data[8 + i]);
        // Control bytes and DEL become '?'; bytes from 0x80 up are kept as they are.
        text += static_cast<uint8_t>(c) < ' ' || c == 0x7f ? '?' : c;
    }
    return true;
}

} // namespace qx::helper
