// Media codes and board versions shared between the receive thread and the GUI thread.
#include "core/stats/device_state.h"

#include <utility>

namespace qx::stats {

uint32_t DeviceState::mediaType(int port) const {
    if (port != 1 && port != 2)
        return 0;
    return media_[port - 1].load(std::memory_order_relaxed);
}

void DeviceState::setMediaType(int port, uint32_t code) {
    if (port == 1 || port == 2)
        media_[port - 1].store(code, std::memory_order_relaxed);
}

std::string DeviceState::hwVersion() const {
    std::lock_guard<std::mutex> lock(m_);
    return versions_.HWVersion;
}

std::string DeviceState::hwDebugVersion() const {
    std::lock_guard<std::mutex> lock(m_);
    return versions_.HWDebugVersion;
}

BoardVersions DeviceState::versions() const {
    std::lock_guard<std::mutex> lock(m_);
    return versions_;
}

void DeviceState::setVersions(BoardVersions v) {
    // Swap so the old texts are freed outside the lock.
    {
        std::lock_guard<std::mutex> lock(m_);
        std::swap(versions_, v);
    }
}

void DeviceState::setHwVersion(std::string text) {
    {
        std::lock_guard<std::mutex> lock(m_);
        versions_.HWVersion.swap(text);
    }
}

} // namespace qx::stats
