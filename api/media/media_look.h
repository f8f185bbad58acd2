// How the information window shows a port's media code.
#pragma once

#include <cstdint>

namespace qx::stats {

struct MediaLook {
    const char* Text;
    uint8_t Red;
    uint8_t Green;
    uint8_t Blue;
};

// "10 HALF"/"10 FULL" orange, "100 HALF"/"100 FULL" lime, anything else "Link Down" silver.
MediaLook MediaLookFor(uint32_t mediaCode);

} // namespace qx::stats
