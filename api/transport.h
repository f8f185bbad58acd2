// The seam between the link and the wire: an adapter list, and a transport that carries frames
// both ways on one adapter. Production uses the capture library and a packet socket; tests put
// a scripted tester in their place.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qx::api {

// Where a transport hands what it receives (the link's receive thread).
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // caplen bytes are at bytes; wirelen is the frame's length on the wire.
    virtual void frameArrived(const uint8_t* bytes, size_t caplen, size_t wirelen, uint32_t seconds,
                              uint32_t micros) = 0;
    // Any thread: a caller waits for a reply that has not come yet.
    virtual bool replyAwaited() const = 0;
};

class Transport {
public:
    virtual ~Transport() = default;
    // Any thread, concurrently with receive(): hands one whole frame to the adapter.
    virtual bool send(const uint8_t* frame, size_t len) = 0;
    // The receive thread's loop: hands every frame to sink until stop() is called (returns true)
    // or the adapter is gone or down (returns false).
    virtual bool receive(FrameSink& sink) = 0;
    // Any thread: makes receive() return soon.
    virtual void stop() = 0;
    // Any thread, just before a frame whose reply a caller will wait for: until `until`, while
    // the sink's replyAwaited() holds, the receive loop should stay ready for the reply rather
    // than sleep, so that the reply does not also wait for the receive thread to wake.
    virtual void awaitReply(std::chrono::steady_clock::time_point until) = 0;
    // Frames the capture saw and dropped since it opened; false when not known.
    virtual bool stats(uint64_t& received, uint64_t& dropped) = 0;
};

struct AdapterEntry {
    std::string name;
    std::string description; // empty when the adapter has none
};

class Adapters {
public:
    virtual ~Adapters() = default;
    // The host's adapters in enumeration order; false when they cannot be listed.
    virtual bool list(std::vector<AdapterEntry>& out) = 0;
    // A transport on the named adapter, or null when it cannot be opened (then why says why, in
    // one line, or is empty when there is nothing to add).
    virtual std::unique_ptr<Transport> open(const std::string& name, std::string& why) = 0;
};

// The host's adapters through the capture library, or the capture helper's sockets.
Adapters& captureAdapters();

} // namespace qx::api
