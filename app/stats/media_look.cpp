// Texts and colours of the media states.
#include "stats/media_look.h"

namespace qx::stats {

MediaLook MediaLookFor(uint32_t mediaCode) {
    constexpr uint8_t kOrange[3] = {255, 128, 0};
    constexpr uint8_t kLime[3] = {0, 255, 0};
    // Codes 4 to 7 look the same as 0 to 3. 10 Mb/s states are orange, 100 Mb/s states green, and
    // any other code shows grey as "Link Down".
    switch (mediaCode) {
    case 0:
    case 4:
        return {"10 HALF", kOrange[0], kOrange[1], kOrange[2]};
    case 1:
    case 5:
        return {"10 FULL", kOrange[0], kOrange[1], kOrange[2]};
    case 2:
    case 6:
        return {"100 HALF", kLime[0], kLime[1], kLime[2]};
    case 3:
    case 7:
        return {"100 FULL", kLime[0], kLime[1], kLime[2]};
    default:
        return {"Link Down", 192, 192, 192};
    }
}

} // namespace qx::stats
