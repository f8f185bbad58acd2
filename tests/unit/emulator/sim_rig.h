// A simulated tester driven the way the host drives the real one: commands built byte by byte
// from the frame tables (never with emulator code), simulated time moved by the test, and every
// frame the tester sends back collected. Also programs a whole QoS test run.
#pragma once

#include "emulator/sim_tester.h"
#include "tests/unit/emulator/host_frames.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qx::emu::test {

using Mac = std::array<uint8_t, 6>;
// kDa is the destination of every stream frame and the source of the rx port's learning and PAUSE
// frames; kSa is the stream source and the tx port's learning source.
inline constexpr Mac kDa{0x00, 0x80, 0xC8, 0x00, 0x02, 0x01};
inline constexpr Mac kSa{0x00, 0x80, 0xC8, 0x00, 0x02, 0x02};
// Both are nanoseconds, the unit run() takes.
inline constexpr uint64_t kMs = 1'000'000;
inline constexpr uint64_t kSec = 1'000'000'000;

// Port 1 keeps the code as given; any other port sets 0x0100, so 0x8060 becomes 0x8160 for port 2.
inline uint16_t portCode(uint16_t code, int port) {
    return static_cast<uint16_t>(code | (port == 1 ? 0 : 0x0100));
}

// Reads eight bytes big-endian starting at the offset; the caller must make sure all eight exist.
inline uint64_t be64At(const uint8_t* p, size_t at) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i)
        v = v << 8 | p[at + i];
    return v;
}

inline uint32_t be32At(const uint8_t* p, size_t at) {
    return static_cast<uint32_t>(p[at]) << 24 | static_cast<uint32_t>(p[at + 1]) << 16 |
           static_cast<uint32_t>(p[at + 2]) << 8 | p[at + 3];
}

// Frame data as the test run builds it.
inline std::vector<uint8_t> frameData(const Mac& da, const Mac& sa, size_t len) {
    // len must be at least 12 for the two addresses; every byte after them stays zero.
    std::vector<uint8_t> d(len, 0);
    std::copy(da.begin(), da.end(), d.begin());
    std::copy(sa.begin(), sa.end(), d.begin() + 6);
    return d;
}
inline std::vector<uint8_t> vlanData(const Mac& da, const Mac& sa, size_t len, int cos, int vid) {
    auto d = frameData(da, sa, len);
    // cos * 8192 is cos shifted left by 13, so CoS fills the top three bits of the tag control
    // word and the VID the low bits: CoS 3, VID 5 gives 0x6005, written after the 0x8100 tag type.
    const int tci = cos * 8192 + vid;
    put(d, 12, {0x81, 0x00, static_cast<uint8_t>(tci >> 8), static_cast<uint8_t>(tci)});
    return d;
}
// A PAUSE frame: multicast destination, kDa as source, EtherType 0x8808, opcode 1 and the quanta
// big-endian in bytes 16-17.
inline std::vector<uint8_t> pauseData(uint16_t quanta) {
    auto d = frameData({0x01, 0x80, 0xC2, 0x00, 0x00, 0x01}, kDa, 60);
    put(d, 12,
        {0x88, 0x08, 0x00, 0x01, static_cast<uint8_t>(quanta >> 8), static_cast<uint8_t>(quanta)});
    return d;
}

// One template as the host loads it into a port; the defaults give template 1, last, 96-bit gap,
// sent without end.
struct Template {
    int port = 1;
    uint32_t no = 1;
    bool last = true;
    uint32_t gap = 96;
    uint32_t count = 0; // 0 = without end
    int stream = 0;     // 1..14: the test trailer ("xtra" and the stream number) goes in
    std::vector<uint8_t> data;
    bool withoutSecondFrame = false; // a long template whose second data frame never comes
};

// Header frame and data frame(s) of one template, Flags 0xA0, HeaderValue 16, MaskBits 10.
inline std::vector<std::vector<uint8_t>> templateFrames(const Template& t) {
    // Works on a copy so writing the trailer leaves the caller's template unchanged.
    std::vector<uint8_t> data = t.data;
    const size_t len = data.size();
    // "xtra" goes at len-16 and the zero-based stream number at len-9, so a stream template needs
    // at least 16 data bytes.
    if (t.stream) {
        put(data, len - 16, {'x', 't', 'r', 'a'});
        data[len - 9] = static_cast<uint8_t>(t.stream - 1);
    }
    auto header = hostFrame(portCode(0x8060, t.port));
    // The field holds one less than the wanted count, so 100 frames are sent as 99; 0 stays 0 for
    // without end.
    const uint32_t count = t.count == 0 ? 0 : t.count - 1;
    put(header, 16,
        {static_cast<uint8_t>(count >> 24), static_cast<uint8_t>(count >> 16),
         static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)});
    put(header, 29, {0x0F, 0x03, 0xFF});
    // A data frame carries at most 1012 template bytes after its 32-byte prefix; a 1514-byte
    // template needs a second frame.
    const size_t first = std::min<size_t>(len, 1012);
    auto d1 = hostFrame(portCode(0x8061, t.port), 32 + first);
    // Each template takes two slots: template 1 uses 0 and 1, template 2 uses 2 and 3; the second
    // data frame goes to slot + 1.
    const uint32_t slot = 2 * t.no - 2; // + 0x40 + 0xC0 on the high byte: unchanged
    // The gap is stored as its bit count divided by four, rounded up, minus 3: 96 bits give 24 - 3
    // = 21, and 65535 bits give 16384 - 3 = 16381.
    const uint32_t gapField = (t.gap + 3) / 4 - 3;
    // Bit 0x4000 marks the last template, so the length must stay below 0x4000.
    const uint16_t lenField = static_cast<uint16_t>(len | (t.last ? 0x4000 : 0));
    // Byte 20 holds the zero-based stream number plus 0x10, or plain 0x10 for a template without a
    // stream.
    put(d1, 16,
        {static_cast<uint8_t>(slot >> 8), static_cast<uint8_t>(slot), 0, 0,
         static_cast<uint8_t>((t.stream ? t.stream - 1 : 0) + 0x10), 8,
         static_cast<uint8_t>(lenField >> 8), static_cast<uint8_t>(lenField),
         static_cast<uint8_t>(gapField >> 24), static_cast<uint8_t>(gapField >> 16),
         static_cast<uint8_t>(gapField >> 8), static_cast<uint8_t>(gapField)});
    std::copy(data.begin(), data.begin() + static_cast<long>(first), d1.begin() + 32);
    std::vector<std::vector<uint8_t>> frames{header, d1};
    // The second frame has the remaining len - 1012 bytes after a 20-byte prefix, hence len - 992,
    // padded to at least 60: a 1514-byte template gives a 522-byte frame. withoutSecondFrame stops
    // after the first.
    if (len > 1012 && !t.withoutSecondFrame) {
        auto d2 = hostFrame(portCode(0x8061, t.port), std::max<size_t>(60, len - 992));
        put(d2, 16, {static_cast<uint8_t>((slot + 1) >> 8), static_cast<uint8_t>(slot + 1)});
        std::copy(data.begin() + 1012, data.end(), d2.begin() + 20);
        frames.push_back(d2);
    }
    return frames;
}

// Byte 16 is 0x83; in byte 17, 0x20 carries the first flag and 0x10 the second.
inline std::vector<uint8_t> modeFrame(bool stream1, bool stream2) {
    auto f = hostFrame(0x8018);
    put(f, 16, {0x83, static_cast<uint8_t>((stream1 ? 0x20 : 0) | (stream2 ? 0x10 : 0))});
    return f;
}
// 0xC0 in byte 16 turns the trailer on; bytes 20-23 carry the same "xtra" marker templateFrames
// writes into stream data.
inline std::vector<uint8_t> rxTrailerFrame(int port, bool enable) {
    auto f = hostFrame(portCode(0x8015, port));
    put(f, 16, {static_cast<uint8_t>(enable ? 0xC0 : 0), 0, 0, 0, 'x', 't', 'r', 'a'});
    return f;
}
// A 248-byte frame: byte 16 is 0x90 with capture and 0x10 without, bit 0 of byte 17 is flow
// control, and bytes 20-23 hold fixed values.
inline std::vector<uint8_t> rxConfigFrame(int port, bool capture, bool flowControl) {
    auto f = hostFrame(portCode(0x8005, port), 248);
    const uint8_t lo = static_cast<uint8_t>(flowControl ? 1 : 0);
    put(f, 16, {static_cast<uint8_t>(capture ? 0x90 : 0x10), lo, 0, 0, 0x05, 0xEE, 0x00, 0x40});
    return f;
}
// A bare 60-byte command: only the code, everything after it zero.
inline std::vector<uint8_t> command(uint16_t port1Code, int port) {
    return hostFrame(portCode(port1Code, port));
}

// PauseGap as the configuration derives it from the Available Utilization index 1..19.
inline uint32_t pauseGap(int rxUtil) {
    const float u = static_cast<float>(rxUtil) * 0.05f;
    const long double offset = 65535 + 1152;
    return static_cast<uint32_t>(std::trunc(offset * u / (1.0L - u)));
}

// One stream's settings; the defaults are a tagged 64-byte frame, CoS 0, VID 2, 96-bit gap.
struct Stream {
    int cos = 0;
    int vid = 2;
    bool vlan = true;
    size_t len = 64;
    uint32_t gap = 96;
};

// The tx port sends the streams and the rx port sends PAUSE frames according to rxUtil.
struct QosTest {
    int txPort = 1;
    int rxPort = 2;
    std::vector<Stream> streams; // stream numbers 1..n
    int rxUtil = 10;             // Available Utilization index 0..20
};

// Eight streams of 64-byte frames, CoS 0..7, VIDs 2..9: the program's demo configuration.
inline QosTest demoTest(int rxUtil = 10) {
    QosTest t;
    t.rxUtil = rxUtil;
    // Stream i gets CoS i and VID i + 2, tagged, 64 bytes, 96-bit gap.
    for (int i = 0; i < 8; ++i)
        t.streams.push_back({i, i + 2, true, 64, 96});
    return t;
}

// Drives one SimTester and keeps every frame it sends on its own in sent_, in order, whichever
// call produced it.
class SimRig {
public:
    // The tester gets default core options and the given simulation options.
    explicit SimRig(const sim::SimOptions& o = {}) : tester_(CoreOptions{}, o) {}

    // Answers to the command, in order.
    std::vector<uint16_t> send(const std::vector<uint8_t>& f) {
        // Answers go to this local Outbox; frames the tester sends on its own go to out_ and are
        // moved to sent_ by collect().
        Outbox answers;
        tester_.handleFrame(f.data(), f.size(), tester_.now(), answers, out_);
        collect();
        std::vector<uint16_t> codes;
        for (size_t i = 0; i < answers.count; ++i)
            codes.push_back(be16At(answers.frames[i].bytes, 14));
        return codes;
    }
    // Changes the link partner of a port (abilities as register-4 bits, e.g. 0x0041: 10 full).
    void partner(int port, uint16_t abilities) {
        Outbox reports;
        tester_.setLinkPartner(port, {true, abilities}, tester_.now(), reports, out_);
        collect();
    }
    // Sends the header and each data frame; the answers are dropped.
    void load(const Template& t) {
        for (const auto& f : templateFrames(t))
            send(f);
    }
    // Moves simulated time forward by ns from the tester's current time, collecting what was sent
    // meanwhile.
    void run(uint64_t ns) {
        tester_.advanceTo(tester_.now() + ns, out_);
        collect();
    }

    // Frames the tester sent on its own, oldest first.
    std::vector<std::vector<uint8_t>>& sent() { return sent_; }
    // Frames shorter than 16 bytes have no code at offset 14 and are skipped.
    std::vector<std::vector<uint8_t>> sentWithCode(uint16_t code) const {
        std::vector<std::vector<uint8_t>> v;
        for (const auto& f : sent_)
            if (f.size() >= 16 && be16At(f.data(), 14) == code)
                v.push_back(f);
        return v;
    }
    const sim::PortCounters& counters(int port) const { return tester_.sim().counters(port); }
    sim::DutStats dut() const { return tester_.sim().dutStats(); }
    sim::SimStats stats() const { return tester_.sim().stats(); }
    SimTester& tester() { return tester_; }

    // The programming of a test run, in its order: learning frames (then 2 s), stream templates,
    // PAUSE templates, stream counters, trailers, clears, start.
    void program(const QosTest& t) {
        // Both mode flags are off while learning frames go out.
        send(modeFrame(false, false));
        // Each port sends 100 broadcast frames whose source is the address the streams use on that
        // side: kSa on the tx port, kDa on the rx port.
        for (int port : {t.txPort, t.rxPort}) {
            Template learn;
            learn.port = port;
            learn.count = 100;
            learn.data =
                frameData({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, port == t.txPort ? kSa : kDa, 60);
            load(learn);
        }
        // Both ports start, then 2 s of simulated time let the learning frames go out before the
        // run is set up.
        send(command(0x8001, 1));
        send(command(0x8001, 2));
        run(2 * kSec);
        // 0x8000 stops transmission on each port, then the two clear commands follow.
        for (uint16_t c : {0x8000, 0x800E, 0x800F})
            for (int port : {1, 2})
                send(command(c, port));
        // Streams become templates 1..n on the tx port, with only the last marked last and each
        // stream number written into its trailer.
        for (size_t i = 0; i < t.streams.size(); ++i) {
            const Stream& s = t.streams[i];
            Template st;
            st.port = t.txPort;
            st.no = static_cast<uint32_t>(i + 1);
            st.last = i + 1 == t.streams.size();
            st.gap = s.gap;
            st.stream = static_cast<int>(i + 1);
            st.data = s.vlan ? vlanData(kDa, kSa, s.len, s.cos, s.vid) : frameData(kDa, kSa, s.len);
            load(st);
        }
        // Index 0 loads one continuous PAUSE template of maximum quanta; 1..19 load a
        // maximum-quanta PAUSE, then a zero-quanta PAUSE sent pauseGap bits later; 20 loads none,
        // and the rx port is then not started.
        if (t.rxUtil == 0) {
            load({t.rxPort, 1, true, 96, 0, 0, pauseData(0xFFFF)});
        } else if (t.rxUtil < 20) {
            load({t.rxPort, 1, false, 65535, 0, 0, pauseData(0xFFFF)});
            load({t.rxPort, 2, true, pauseGap(t.rxUtil), 0, 0, pauseData(0)});
        }
        // Both flags on, the trailer checked on the rx port and turned off on the tx port.
        send(modeFrame(true, true));
        send(rxTrailerFrame(t.rxPort, true));
        send(rxTrailerFrame(t.txPort, false));
        // The clears run again in reverse order, transmission starts, then 0x800D is sent to both
        // ports.
        for (uint16_t c : {0x800F, 0x800E})
            for (int port : {1, 2})
                send(command(c, port));
        send(command(0x8001, t.txPort));
        if (t.rxUtil != 20)
            send(command(0x8001, t.rxPort));
        send(command(0x800D, 1));
        send(command(0x800D, 2));
    }

private:
    // out_ is cleared after copying so the next call does not collect the same frames twice.
    void collect() {
        for (size_t i = 0; i < out_.count(); ++i) {
            const auto f = out_.frame(i);
            sent_.emplace_back(f.bytes, f.bytes + f.len);
        }
        out_.clear();
    }

    SimTester tester_;
    sim::SimOutput out_;
    std::vector<std::vector<uint8_t>> sent_;
};

} // namespace qx::emu::test
