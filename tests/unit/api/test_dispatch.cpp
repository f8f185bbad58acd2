// Receive dispatch: which frames reach the callback, in what form, and what they change.
#include "api/proto/bytes.h"
#include "api/proto/dispatch.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qx::proto;

namespace {

// A copy of one passed-up frame with the seconds and microseconds it was handed.
struct Recorded {
    std::vector<uint8_t> frame;
    uint32_t sec, usec;
};

// Records every sink callback in call order. Assigning sink = {} empties all four vectors between
// cases.
class RecordingSink : public DispatchSink {
public:
    std::vector<uint16_t> wakes;
    std::vector<Recorded> passed;
    std::vector<std::pair<unsigned, uint16_t>> media;
    std::vector<unsigned> acks;

    void wakeSlots(uint16_t code) override { wakes.push_back(code); }
    void passUp(const uint8_t* f, size_t len, uint32_t s, uint32_t us) override {
        passed.push_back({std::vector<uint8_t>(f, f + len), s, us});
    }
    void deliverMediaReport(unsigned port, uint16_t code) override {
        media.emplace_back(port, code);
    }
    void sendUploadAck(unsigned port) override { acks.push_back(port); }
};

// Builds a zero-filled frame of len bytes. The ether type and code are written only if the frame
// is long enough to hold them, so short lengths yield frames cut inside their header.
std::vector<uint8_t> frame(uint16_t etherType, uint16_t code, size_t len = 60) {
    std::vector<uint8_t> f(len);
    if (len >= 14)
        putBe16(f.data(), 12, etherType);
    if (len >= 16)
        putBe16(f.data(), 14, code);
    return f;
}

class Dispatch : public ::testing::Test {
protected:
    // Index 0 is port 1 and index 1 is port 2, as the link-status test shows with code 0x2102
    // updating ports[1] and reporting port 2.
    PortRxState ports[2];
    RecordingSink sink;
    // Default time stamps 7 and 9 are used unless a test passes its own.
    RxOutcome feed(std::vector<uint8_t> f, uint32_t sec = 7, uint32_t usec = 9) {
        return dispatchFrame(f.data(), f.size(), sec, usec, ports, sink);
    }
};

} // namespace

TEST_F(Dispatch, ForeignFramesOnlyWithCaptureOn) {
    // Ether type 0x0800 is not the tester's; with every capture flag clear, the frame is dropped.
    auto ip = frame(0x0800, 0x4500, 98);
    EXPECT_EQ(feed(ip), RxOutcome::Dropped);
    EXPECT_TRUE(sink.passed.empty());
    ports[1].captureOn = 1;
    // Capture on port 2 alone is enough for the frame to be passed up unchanged, with the time
    // stamp given to dispatch.
    EXPECT_EQ(feed(ip, 5, 6), RxOutcome::PassedUp);
    ASSERT_EQ(sink.passed.size(), 1u);
    EXPECT_EQ(sink.passed[0].frame, ip);
    EXPECT_EQ(sink.passed[0].sec, 5u);
    EXPECT_EQ(sink.passed[0].usec, 6u);
    EXPECT_TRUE(sink.wakes.empty()); // foreign frames never wake a command
}

TEST_F(Dispatch, ReportsPassedUpAcksAndUnknownCodesNot) {
    struct Case {
        uint16_t code;
        bool passed;
    } cases[] = {{0x2001, true},  {0x2101, true},  {0x2010, true},  {0x2110, true},
                 {0x6080, true},  {0x4001, false}, {0x4118, false}, {0x2003, false},
                 {0x1234, false}, {0x8018, false}, {0x6180, false}};
    // Every 0xFFAC frame wakes the slots exactly once with its code, whether or not it is passed
    // up. 0x6080 is passed up while 0x6180 is not.
    for (const auto& c : cases) {
        sink = {};
        feed(frame(0xFFAC, c.code));
        EXPECT_EQ(sink.passed.size(), c.passed ? 1u : 0u) << std::hex << c.code;
        ASSERT_EQ(sink.wakes.size(), 1u);
        EXPECT_EQ(sink.wakes[0], c.code);
    }
}

TEST_F(Dispatch, ShortAndOversizedFrames) {
    // 13 bytes cannot hold the ether type and 15 cannot hold the code; kRxBufferLen + 1 is one
    // byte past the receive buffer.
    EXPECT_EQ(feed(frame(0xFFAC, 0, 13)), RxOutcome::Dropped);
    EXPECT_EQ(feed(frame(0xFFAC, 0, 15)), RxOutcome::Dropped); // code cut off
    EXPECT_EQ(feed(frame(0xFFAC, 0x2010, kRxBufferLen + 1)), RxOutcome::Dropped);
    // A link status without all four registers, a PHY reply without its register number.
    EXPECT_EQ(feed(frame(0xFFAC, 0x2002, 23)), RxOutcome::Dropped);
    EXPECT_EQ(feed(frame(0xFFAC, 0x6024, 19)), RxOutcome::Dropped);
    EXPECT_TRUE(sink.passed.empty());
    EXPECT_TRUE(sink.media.empty());
}

TEST_F(Dispatch, LinkStatusUpdatesMirrorsAndMakesMediaReport) {
    auto f = frame(0xFFAC, 0x2102);
    const uint16_t regs[4] = {0x1000, 0x786D, 0x01E1, 0x45E1};
    for (int i = 0; i < 4; ++i)
        putBe16(f.data(), 16 + 2 * i, regs[i]);
    // The four registers at bytes 16 to 22 are copied in order into port 2's mirrors and decoded
    // into media code 7. The frame is consumed, not passed up, and port 1's state stays at 0.
    EXPECT_EQ(feed(f), RxOutcome::Consumed);
    EXPECT_TRUE(sink.passed.empty());
    ASSERT_EQ(sink.media.size(), 1u);
    EXPECT_EQ(sink.media[0], std::make_pair(2u, uint16_t{7}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ports[1].phy[i].load(), regs[i]);
    EXPECT_EQ(ports[1].mediaCode.load(), 7);
    EXPECT_EQ(ports[0].mediaCode.load(), 0);
}

// The value is at bytes 16 and 17 and the register field at bytes 18 and 19. Only the low five
// bits select the register: 0x1FE4 gives 4, 0xFF01 gives 1, and 0x0011 gives 17, which the cases
// expect in the same mirror as register 5.
TEST_F(Dispatch, PhyReplyMasksRegisterNumber) {
    struct Case {
        uint16_t regField;
        int mirror;
    } cases[] = {{0x1FE4, kPhyIndex4},
                 {0x0000, kPhyIndex0},
                 {0xFF01, kPhyIndex1},
                 {0x0005, kPhyIndex5},
                 {0x0011, kPhyIndex5}};
    uint16_t value = 0x1111;
    for (const auto& c : cases) {
        auto f = frame(0xFFAC, 0x6024);
        putBe16(f.data(), 16, value);
        putBe16(f.data(), 18, c.regField);
        sink = {};
        EXPECT_EQ(feed(f), RxOutcome::PassedUp);
        EXPECT_EQ(ports[0].phy[c.mirror].load(), value);
        ASSERT_EQ(sink.passed.size(), 1u);
        // The passed-up copy has the masked register number, with byte 18 cleared.
        EXPECT_EQ(sink.passed[0].frame[18], 0);
        EXPECT_EQ(sink.passed[0].frame[19], c.regField & 0x1F);
        // Each case writes a different value, so a mirror left over from an earlier case cannot
        // pass.
        value += 0x1111;
    }
}

// The first part (ether type 0xFFAD) has the total length as a 32-bit value at byte 20 and data
// from byte 28, so 784 − 28 = 756 bytes. The continuation has data from byte 16, so 244 bytes, and
// 756 + 244 = 1000.
TEST_F(Dispatch, TwoPartUploadJoinsIntoOneFrame) {
    // A 1000-byte captured frame: a 784-byte first part and a continuation with 244 bytes.
    std::vector<uint8_t> captured(1000);
    // A position-dependent pattern makes any shifted or misplaced byte in the join visible.
    for (size_t i = 0; i < captured.size(); ++i)
        captured[i] = static_cast<uint8_t>(i * 7 + 1);
    auto first = frame(0xFFAD, 0x0100, 784);
    putBe32(first.data(), 20, 1000);
    std::copy(captured.begin(), captured.begin() + 756, first.begin() + 28);
    auto cont = frame(0xFFAC, 0x0100, 16 + 244);
    std::copy(captured.begin() + 756, captured.end(), cont.begin() + 16);

    EXPECT_EQ(feed(first), RxOutcome::Consumed);
    EXPECT_TRUE(sink.passed.empty());
    EXPECT_EQ(feed(cont), RxOutcome::PassedUp);
    ASSERT_EQ(sink.passed.size(), 1u);
    const auto& joined = sink.passed[0].frame;
    // 28 header bytes plus the 1000 data bytes. The joined frame carries ether type 0xFFAC rather
    // than 0xFFAD.
    ASSERT_EQ(joined.size(), 1028u);
    EXPECT_EQ(FrameReader(joined.data(), joined.size()).be16(12), 0xFFAC);
    EXPECT_EQ(FrameReader(joined.data(), joined.size()).be16(14), 0x0100);
    EXPECT_TRUE(std::equal(captured.begin(), captured.end(), joined.begin() + 28));
    // Code 0x0100 is the port-2 form, and each of the two parts is acknowledged to port 2.
    EXPECT_EQ(sink.acks, (std::vector<unsigned>{2, 2}));

    // The next lone upload is complete by itself.
    auto lone = frame(0xFFAC, 0x0100, 100);
    lone[50] = 0xAB;
    EXPECT_EQ(feed(lone), RxOutcome::PassedUp);
    EXPECT_EQ(sink.passed.back().frame, lone);
    EXPECT_EQ(sink.acks.size(), 3u);
}

// Totals that cannot be joined: 755 is less than the 756 bytes the first part already holds, 2201
// and 0xFFFFFFFF exceed the buffer, and 1000 with 243 continuation bytes is one short. Each case
// is still acknowledged twice and clears the pending flag.
TEST_F(Dispatch, UnjoinableUploadsAreDroppedButAcknowledged) {
    struct Case {
        uint32_t n;
        size_t contLen;
    } cases[] = {{755, 60}, {2201, 1460}, {0xFFFFFFFF, 60}, {1000, 16 + 243}};
    for (const auto& c : cases) {
        sink = {};
        auto first = frame(0xFFAD, 0x0000, 784);
        putBe32(first.data(), 20, c.n);
        feed(first);
        EXPECT_EQ(feed(frame(0xFFAC, 0x0000, c.contLen)), RxOutcome::UploadDiscarded) << c.n;
        EXPECT_TRUE(sink.passed.empty());
        EXPECT_EQ(sink.acks.size(), 2u);
        EXPECT_FALSE(ports[0].twoPartPending.load());
    }
    // Largest joinable upload: n = 2200 fills the reassembly buffer exactly.
    sink = {};
    auto first = frame(0xFFAD, 0x0000, 784);
    putBe32(first.data(), 20, 2200);
    feed(first);
    // 1444 continuation bytes plus 756 make 2200, and 28 + 2200 = 2228.
    EXPECT_EQ(feed(frame(0xFFAC, 0x0000, 16 + 1444)), RxOutcome::PassedUp);
    EXPECT_EQ(sink.passed.at(0).frame.size(), 2228u);
}

TEST_F(Dispatch, ShortFirstPartLeavesNoStaleBytes) {
    auto big = frame(0xFFAD, 0x0000, 784);
    // The first upload fills bytes 28 to 783 of the reassembly buffer with 0xEE.
    std::fill(big.begin() + 28, big.end(), 0xEE);
    putBe32(big.data(), 20, 800);
    feed(big);
    feed(frame(0xFFAC, 0x0000, 60)); // completes the first upload
    // This first part is only 60 bytes long. The bytes from 60 to 783 of the next join must
    // therefore come out zero rather than as the 0xEE left by the earlier upload.
    auto small = frame(0xFFAD, 0x0000, 60);
    putBe32(small.data(), 20, 800);
    feed(small);
    sink = {};
    feed(frame(0xFFAC, 0x0000, 60));
    ASSERT_EQ(sink.passed.size(), 1u);
    const auto& joined = sink.passed[0].frame;
    ASSERT_EQ(joined.size(), 828u);
    for (size_t i = 60; i < 784; ++i)
        ASSERT_EQ(joined[i], 0) << i;
}
