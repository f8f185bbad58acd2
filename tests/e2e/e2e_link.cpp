// The library's link against the emulator over a TAP interface: connect, mode commands as the
// emulator decoded them, lost acknowledgements, reports and uploads, hostile frames.
#include "e2e_env.h"

#include <pcap/pcap.h>
#include <sys/wait.h>

using namespace qx;
using Clock = std::chrono::steady_clock;
using e2e::Report;
using e2e::Reports;

namespace {

std::unique_ptr<emu::Emulator> gEmu;

std::vector<uint8_t> controlFrame(uint16_t etherType, uint16_t code, size_t len) {
    std::vector<uint8_t> f(len);
    std::fill(f.begin(), f.begin() + 6, 0xFF);
    f[12] = etherType >> 8;
    f[13] = etherType & 0xFF;
    f[14] = code >> 8;
    f[15] = code & 0xFF;
    return f;
}

size_t countReceived(uint16_t code) {
    size_t n = 0;
    for (const auto& r : gEmu->received())
        n += r.code == code;
    return n;
}

// The library is one process-wide instance, connected once for the suite; each test starts with
// the recorder as the callback, no faults and empty records, so the tests run in any order.
class Link : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gEmu = e2e::startEmulator();
        ASSERT_TRUE(gEmu);
        char desc[1024];
        ASSERT_EQ(Torvo_SYS_DetectTorvoDevice(desc), 1);
        ASSERT_EQ(Torvo_SYS_ConnectToTorvoDevice(), 1);
        // What the connect did, for the test that looks at it.
        ASSERT_TRUE(gEmu->waitReceived(1, std::chrono::seconds(2)));
        gConnectFrames = gEmu->received();
        gConnectMode = gEmu->mode();
    }
    static void TearDownTestSuite() {
        // No report may reach the recorder once the tester goes: it is destroyed at exit.
        Torvo_SYS_Init(nullptr);
        gEmu.reset();
    }
    void SetUp() override {
        if (!gEmu)
            GTEST_SKIP();
        gEmu->setFaults({});
        Torvo_SYS_Init(&Reports::callback);
        Torvo_SYS_ChangeToPGMode();
        gEmu->clearReceived();
        Reports::instance().clear();
    }

    static inline std::vector<emu::ReceivedFrame> gConnectFrames;
    static inline emu::ModeRecord gConnectMode;
};

} // namespace

TEST_F(Link, ConnectSendsTheModeCommandAndReportsWithoutCallbackGoNowhere) {
    ASSERT_FALSE(gConnectFrames.empty());
    const auto& first = gConnectFrames.at(0);
    EXPECT_EQ(first.code, 0x8018);
    ASSERT_GE(first.bytes.size(), 60u);
    EXPECT_EQ(first.bytes[16], 0x03); // mode 1, both ports enabled
    EXPECT_EQ(first.bytes[17], 0x00);
    EXPECT_EQ(gConnectMode.mode, 1);
    EXPECT_TRUE(gConnectMode.port1Enabled && gConnectMode.port2Enabled);

    // A counter report while no callback is set reaches no one; once one is set the next does.
    Torvo_SYS_Init(nullptr);
    auto report = controlFrame(0xFFAC, 0x2010, 1200);
    report[100] = 1;
    ASSERT_TRUE(gEmu->sendToHost(report.data(), report.size()));
    // Frames are handled in order: the mode command's acknowledgement comes after the report,
    // so once it ended the wait the report was handled.
    const auto t0 = Clock::now();
    ASSERT_EQ(Torvo_SYS_ChangeToTAPMode(), 1);
    ASSERT_LT(Clock::now() - t0, std::chrono::milliseconds(900)) << "acknowledgement lost";
    Torvo_SYS_Init(&Reports::callback);
    report[100] = 2;
    ASSERT_TRUE(gEmu->sendToHost(report.data(), report.size()));
    auto got = Reports::instance().waitFor([](const Report& r) { return r.code() == 0x2010; });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->frame, report);
    // Frames are handled in order: once this later report is up, so is every frame before it.
    auto sentinel = controlFrame(0xFFAC, 0x2010, 1514);
    sentinel[100] = 0x5A;
    ASSERT_TRUE(gEmu->sendToHost(sentinel.data(), sentinel.size()));
    ASSERT_TRUE(Reports::instance().waitFor([&](const Report& r) { return r.frame == sentinel; }));
    EXPECT_EQ(Reports::instance().all().size(), 2u); // the second report and the sentinel
}

TEST_F(Link, ModeCommandsAsTheTesterDecodedThem) {
    struct Case {
        const char* name;
        uint16_t (*call)();
        int mode;
        uint8_t b16, b17;
    } cases[] = {
        {"PG", [] { return Torvo_SYS_ChangeToPGMode(); }, 2, 0x83, 0x00},
        {"FN 2", [] { return Torvo_SYS_ChangeToFNMode(2); }, 1, 0x03, 0xC0},
        {"PL keeps FN", [] { return Torvo_SYS_ChangeToPLMode(); }, 3, 0x43, 0xC0},
        {"FN 0x10002", [] { return Torvo_SYS_ChangeToFNMode(0x10002); }, 1, 0x03, 0x80},
        {"TAP", [] { return Torvo_SYS_ChangeToTAPMode(); }, 1, 0x03, 0x00},
        {"PG again", [] { return Torvo_SYS_ChangeToPGMode(); }, 2, 0x83, 0x00},
    };
    for (const auto& c : cases) {
        gEmu->clearReceived();
        EXPECT_EQ(c.call(), 1) << c.name;
        ASSERT_TRUE(gEmu->waitReceived(1, std::chrono::seconds(1))) << c.name;
        const auto frames = gEmu->received();
        ASSERT_EQ(frames.size(), 1u) << c.name;
        EXPECT_EQ(frames[0].code, 0x8018);
        EXPECT_EQ(frames[0].bytes[16], c.b16) << c.name;
        EXPECT_EQ(frames[0].bytes[17], c.b17) << c.name;
        EXPECT_EQ(gEmu->mode().mode, c.mode) << c.name;
    }
}

TEST_F(Link, LostAcknowledgementStillSucceedsByTheSecondsEnd) {
    emu::Faults f;
    f.dropNextAcks = 1;
    f.injectForeignEveryMs = 20; // keeps waking the receive thread meanwhile
    gEmu->setFaults(f);
    const double cpu0 = e2e::cpuSeconds();
    const auto before = std::chrono::system_clock::now();
    EXPECT_EQ(Torvo_SYS_ChangeToPGMode(), 1);
    const auto after = std::chrono::system_clock::now();
    EXPECT_LE(after - before, std::chrono::milliseconds(1100));
    // Neither the caller nor the receive thread stays awake for a reply that does not come.
    EXPECT_LT(e2e::cpuSeconds() - cpu0,
              0.3 * std::chrono::duration<double>(after - before).count() + 0.05);
    EXPECT_LE(std::chrono::floor<std::chrono::seconds>(after),
              std::chrono::floor<std::chrono::seconds>(before) + std::chrono::seconds(1));
    gEmu->setFaults({});
    // The next command is answered again and does not wait for the second to end.
    const auto t0 = Clock::now();
    EXPECT_EQ(Torvo_SYS_ChangeToPGMode(), 1);
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(500));
}

TEST_F(Link, BoardAndLinkStatus) {
    Reports::instance().clear();
    EXPECT_EQ(Torvo_LC_GetBoardStatus(), 1);
    auto board = Reports::instance().waitFor([](const Report& r) { return r.code() == 0x6080; });
    ASSERT_TRUE(board);
    ASSERT_GE(board->frame.size(), 24u);
    EXPECT_EQ((board->frame[20] << 8) | board->frame[21], 42);
    EXPECT_EQ(board->frame[22], 1);
    EXPECT_EQ(board->frame[23], 2);

    for (uint32_t port : {1u, 2u}) {
        Reports::instance().clear();
        EXPECT_EQ(Torvo_LC_GetLinkStatus(port), 1);
        const uint16_t code = port == 1 ? 0x0400 : 0x0410;
        auto media = Reports::instance().waitFor([&](const Report& r) { return r.code() == code; });
        ASSERT_TRUE(media);
        ASSERT_EQ(media->frame.size(), 18u);
        EXPECT_EQ(media->frame[17], 7) << "port " << port; // 100 Mb/s full, negotiated
        EXPECT_EQ(media->thread, std::this_thread::get_id());
        // The four PHY reads also came up as replies, register number cleaned.
        size_t replies = 0;
        for (const auto& r : Reports::instance().all())
            replies += r.code() == (port == 1 ? 0x6024 : 0x6124);
        EXPECT_EQ(replies, 4u);
    }
}

TEST_F(Link, LinkChangeBecomesAMediaReportFromTheReceiveThread) {
    Reports::instance().clear();
    gEmu->setLinkPartner(2, true, emu::ability::k10Full | emu::ability::kSelector8023);
    auto media = Reports::instance().waitFor([](const Report& r) {
        return r.code() == 0x0410 && r.frame.size() == 18 && r.frame[17] == 5;
    });
    ASSERT_TRUE(media);
    EXPECT_NE(media->thread, std::this_thread::get_id());
    Reports::instance().clear();
    gEmu->setLinkPartner(2, false);
    EXPECT_TRUE(Reports::instance().waitFor([](const Report& r) {
        return r.code() == 0x0410 && r.frame.size() == 18 && r.frame[17] == 255;
    }));
    gEmu->setLinkPartner(2, true);
    EXPECT_TRUE(Reports::instance().waitFor([](const Report& r) {
        return r.code() == 0x0410 && r.frame.size() == 18 && r.frame[17] == 7;
    }));
}

TEST_F(Link, TwoPartUploadIsJoinedAndEveryPartAcknowledged) {
    Reports::instance().clear();
    gEmu->clearReceived();
    std::vector<uint8_t> captured(1000);
    for (size_t i = 0; i < captured.size(); ++i)
        captured[i] = static_cast<uint8_t>(i * 13 + 5);
    auto first = controlFrame(0xFFAD, 0x0100, 784);
    first[20] = 0, first[21] = 0, first[22] = 1000 >> 8, first[23] = 1000 & 0xFF;
    std::copy(captured.begin(), captured.begin() + 756, first.begin() + 28);
    auto cont = controlFrame(0xFFAC, 0x0100, 260);
    std::copy(captured.begin() + 756, captured.end(), cont.begin() + 16);
    ASSERT_TRUE(gEmu->sendToHost(first.data(), first.size()));
    ASSERT_TRUE(gEmu->waitReceived(1, std::chrono::seconds(1)));
    ASSERT_TRUE(gEmu->sendToHost(cont.data(), cont.size()));
    auto joined = Reports::instance().waitFor([](const Report& r) { return r.code() == 0x0100; });
    ASSERT_TRUE(joined);
    ASSERT_EQ(joined->frame.size(), 1028u);
    EXPECT_EQ(joined->etherType(), 0xFFAC);
    EXPECT_TRUE(std::equal(captured.begin(), captured.end(), joined->frame.begin() + 28));
    ASSERT_TRUE(gEmu->waitReceived(2, std::chrono::seconds(1)));
    EXPECT_EQ(countReceived(0x811F), 2u);
    EXPECT_EQ(Reports::instance().all().size(), 1u);
}

TEST_F(Link, HostileFramesChangeNothing) {
    // Foreign, truncated and garbage frames, and control frames of unknown codes, while capture
    // is off: nothing reaches the callback and commands keep working.
    Reports::instance().clear();
    ASSERT_EQ(gEmu->injectForeign(200), 200u);
    gEmu->injectTruncated(200); // the TAP refuses those shorter than a header
    ASSERT_EQ(gEmu->injectGarbage(200), 200u);
    const uint16_t unknown[] = {0x1234, 0x8001, 0x0400, 0x2003};
    for (uint16_t code : unknown) {
        auto f = controlFrame(0xFFAC, code, 60);
        ASSERT_TRUE(gEmu->sendToHost(f.data(), f.size()));
    }
    // Foreign frames whose bytes 14-15 happen to hold report codes are still foreign.
    for (uint16_t code : {0x2010, 0x6080, 0x2001}) {
        auto f = controlFrame(0x0800, code, 60);
        ASSERT_TRUE(gEmu->sendToHost(f.data(), f.size()));
    }
    // Frames are handled in order: once this full-size report is up, so is every frame above.
    auto sentinel = controlFrame(0xFFAC, 0x2010, 1514);
    sentinel[100] = 0x5A;
    ASSERT_TRUE(gEmu->sendToHost(sentinel.data(), sentinel.size()));
    ASSERT_TRUE(Reports::instance().waitFor([&](const Report& r) { return r.frame == sentinel; }));
    for (const auto& r : Reports::instance().all()) {
        EXPECT_EQ(r.etherType(), 0xFFAC) << "a foreign frame reached the callback";
        for (uint16_t code : unknown)
            EXPECT_FALSE(r.code() == code && r.frame.size() == 60) << std::hex << code;
        EXPECT_LT(r.code(), 0x9000) << "a garbage frame reached the callback";
    }
    const auto t0 = Clock::now();
    EXPECT_EQ(Torvo_SYS_ChangeToPGMode(), 1);
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(500));
}

TEST_F(Link, TerminateEndsTheProcessWithStatusOne) {
    gEmu->clearReceived();
    const int rc = std::system(QX_TERMINATE_CHILD);
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    // Its connect and its change to TAP mode reached the tester.
    EXPECT_EQ(countReceived(0x8018), 2u);
}
