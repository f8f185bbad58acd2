// Texts and colours of the media states.
#include "api/media/media_look.h"

#include "api/proto/codes.h"

namespace qx::stats {

// Each plain code and its Nway code of the same speed and duplex share one text and colour. The 10
// states are orange and the 100 states are lime.
MediaLook MediaLookFor(uint32_t mediaCode) {
    constexpr uint8_t kOrange[3] = {255, 128, 0};
    constexpr uint8_t kLime[3] = {0, 255, 0};
    switch (mediaCode) {
    case proto::kMedia10Half:
    case proto::kMediaNway10Half:
        return {"10 HALF", kOrange[0], kOrange[1], kOrange[2]};
    case proto::kMedia10Full:
    case proto::kMediaNway10Full:
        return {"10 FULL", kOrange[0], kOrange[1], kOrange[2]};
    case proto::kMedia100Half:
    case proto::kMediaNway100Half:
        return {"100 HALF", kLime[0], kLime[1], kLime[2]};
    case proto::kMedia100Full:
    case proto::kMediaNway100Full:
        return {"100 FULL", kLime[0], kLime[1], kLime[2]};
    // Every code not listed above shows as "Link Down" in grey (192, 192, 192).
    default:
        return {"Link Down", 192, 192, 192};
    }
}

} // namespace qx::stats
