// The emulator's wire: a TAP interface it creates, an existing interface it attaches to, or a
// socket pair with no wire at all (tests). The emulator's thread polls fd() and receives without
// blocking; send() may be called from any thread (one write per frame).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

namespace qx::emu {

class FrameIo {
public:
    virtual ~FrameIo() = default;
    virtual bool open(std::string* err) = 0;
    virtual int fd() const = 0;
    // Frame length, 0 when nothing is waiting, -1 on an error of the wire.
    virtual ssize_t receive(uint8_t* buf, size_t cap) = 0;
    virtual bool send(const uint8_t* frame, size_t len) = 0;
    virtual std::string name() const = 0;
};

// Creates TAP interface `ifname` (IFF_TAP | IFF_NO_PI), disables IPv6 on it, sets its alias
// through netlink and brings it up. Closing removes it.
std::unique_ptr<FrameIo> makeTapIo(const std::string& ifname, const std::string& alias);
// Attaches to an existing interface through an AF_PACKET socket (e.g. one end of a veth pair).
std::unique_ptr<FrameIo> makePacketIo(const std::string& ifname);
// A connected pair of frame sockets: the emulator gets the returned end, the caller owns
// *hostFd (read and write whole frames on it, close it when done).
std::unique_ptr<FrameIo> makePipeIo(int* hostFd);

// Sets the alias of interface `ifindex` and brings it up (RTM_NEWLINK, IFLA_IFALIAS).
bool setAliasAndUp(int ifindex, const std::string& alias, std::string* err);
// Reads the alias of an interface through netlink (RTM_GETLINK); empty when it has none.
std::string readAlias(int ifindex);

} // namespace qx::emu
