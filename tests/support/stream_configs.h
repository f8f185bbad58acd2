// Test configurations built from a list of streams: stream i gets VLAN i + 2 and the given
// priority, length and gap. The verdict's tests and benchmark describe their runs this way.
#pragma once

#include "core/config/test_config.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx::test {

struct TestStream {
    int cos;
    int len = 64;
    int gap = 96;
    bool vlan = true;
    bool enabled = true;
};

inline app::TestConfig StreamsConfig(const std::vector<TestStream>& streams, int rxUtil,
                                     int tx = app::kMediaNWay100Full,
                                     int rx = app::kMediaNWay100Full) {
    app::TestConfig c;
    for (size_t i = 0; i < streams.size(); ++i) {
        c.EnableStream[i] = streams[i].enabled;
        c.EnableVLAN[i] = streams[i].vlan;
        c.VID[i] = static_cast<int32_t>(i + 2);
        c.CoS[i] = streams[i].cos;
        c.PktLen[i] = streams[i].len;
        c.TxFrameGap[i] = streams[i].gap;
        c.NumOfStream += streams[i].enabled ? 1 : 0;
    }
    c.RxUtil = rxUtil;
    c.TxMeditType = tx;
    c.RxMeditType = rx;
    return c;
}

// Eight streams with priorities 0..7, in that order.
inline std::vector<TestStream> EightStreams(int len = 64) {
    std::vector<TestStream> s;
    for (int i = 0; i < 8; ++i)
        s.push_back({i, len});
    return s;
}

} // namespace qx::test
