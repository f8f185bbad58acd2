// The capture helper's messages, one request and one reply on a Unix SOCK_SEQPACKET socket.
// Fixed sizes, bytes only (no byte order, no padding), a magic and a version first:
//   request (24 bytes): "QXCH", version, 3 zero bytes, interface name (16 bytes, NUL-terminated,
//                       zero after the NUL)
//   reply  (128 bytes): "QXCH", version, status, text length, 1 zero byte, text (120 bytes,
//                       zero after the text); on status Ok the two sockets ride along
//                       (SCM_RIGHTS: capture, then send)
// Pure code: the helper, the library, the fuzz target and the unit tests share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qx::helper {

inline constexpr uint8_t kProtocolVersion = 1;
inline constexpr size_t kNameBytes = 16; // IFNAMSIZ
inline constexpr size_t kRequestBytes = 8 + kNameBytes;
inline constexpr size_t kReplyTextBytes = 120;
inline constexpr size_t kReplyBytes = 8 + kReplyTextBytes;

enum class Status : uint8_t {
    Ok = 0,
    BadRequest = 1,    // the request is malformed
    NoSuchAdapter = 2, // no interface of that name
    NotTester = 3,     // the interface is not a QX-250VT adapter
    Failed = 4,        // the sockets could not be made
};

using Request = std::array<uint8_t, kRequestBytes>;
using Reply = std::array<uint8_t, kReplyBytes>;

// False when the name cannot be an interface name (see readRequest).
bool makeRequest(const std::string& name, Request& out);

// The interface name of a request of `size` bytes, or an empty string with the reason in
// `error`. A name is 1 to 15 bytes, without control characters, spaces, '/' or ':', and is
// neither "." nor "..", as the kernel takes them.
std::string readRequest(const uint8_t* data, size_t size, std::string& error);

// The text is cut to kReplyTextBytes.
Reply makeReply(Status status, const std::string& text);

// Status and text of a reply of `size` bytes; false when malformed (then `text` says why).
bool readReply(const uint8_t* data, size_t size, Status& status, std::string& text);

} // namespace qx::helper
