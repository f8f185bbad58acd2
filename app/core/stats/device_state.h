// What the dispatcher keeps about the tester: the media code of each port and the board's
// version texts. Written on the receive thread (and by the demo set-up), read on the GUI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace qx::stats {

struct BoardVersions {
    std::string HWVersion;      // "major.minor"
    std::string HWDebugVersion; // decimal
};

class DeviceState {
public:
    // Port 1 or 2; 0 for any other port number. 0 for both ports at start.
    uint32_t mediaType(int port) const;
    void setMediaType(int port, uint32_t code);

    // Texts are replaced whole under a short lock, so a reader sees an old or a new text.
    std::string hwVersion() const;
    std::string hwDebugVersion() const;
    BoardVersions versions() const;
    void setVersions(BoardVersions v);
    void setHwVersion(std::string text); // demo mode sets only this

private:
    std::atomic<uint32_t> media_[2] = {0, 0};
    mutable std::mutex m_;
    BoardVersions versions_;
};

} // namespace qx::stats
