// The link with a scripted tester in place of the wire: selection rule, send-and-wait, pumps,
// mode changes and refused calls.
#include "api/adapter_select.h"
#include "api/link.h"
#include "api/proto/bytes.h"
#include "api/proto/frame.h"
#include "api/qx250vtapi.h"
#include "scripted_tester.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

using namespace qx;
using Clock = std::chrono::steady_clock;

TEST(AdapterSelect, PrefixRulesAndOrder) {
    struct Case {
        std::vector<std::string> descs;
        int expected;
    } cases[] = {
        {{"eth0", "QX-250VT Ethernet Adapter"}, 1},
        {{"QX-250VT Ethernet Adap"}, 0},                // exactly the 22 characters
        {{"QX-250VT Ethernet Ada"}, -1},                // one short
        {{"qx-250vt Ethernet Adapter"}, -1},            // case matters
        {{"USB2.0 to Gigabit Ethernet Adapter #2"}, 0}, // longer text, same start
        {{"USB2.0 to Gigabit Ethernet Adapte"}, -1},    // 33 characters
        {{"lo", "USB2.0 to Gigabit Ethernet Adapter", "QX-250VT Ethernet Adapter"}, 1},
        {{}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(api::selectTesterAdapter(c.descs), c.expected)
            << (c.descs.empty() ? "" : c.descs[0]);
}

namespace {

using test::ScriptedTester;

std::atomic<int> gPumpCalls{0};
void countingPump() {
    ++gPumpCalls;
}

class LinkTest : public ::testing::Test {
protected:
    api::Link& link = api::Link::instance();
    ScriptedTester tester;
    void SetUp() override {
        link.resetForTest();
        link.setTransportForTest(&tester);
        gPumpCalls = 0;
    }
    void TearDown() override {
        link.setTransportForTest(nullptr);
        link.resetForTest();
    }
    double secondsFor(const std::function<void()>& fn) {
        const auto t0 = Clock::now();
        fn();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }
};

} // namespace

TEST_F(LinkTest, AnsweredCommandReturnsAtOnceUnansweredByTheSecondsEnd) {
    Torvo_SYS_Init(nullptr);
    const auto f = proto::commandFrame(0x8001);
    // With the acknowledgement: well before the calendar second ends (the wait's only bound).
    double answered =
        secondsFor([&] { EXPECT_TRUE(link.sendAndWait(f.data(), f.size(), 1, 0x4001)); });
    EXPECT_LT(answered, 0.5);

    tester.answer = [](uint16_t) { return std::nullopt; };
    const auto before = std::chrono::system_clock::now();
    EXPECT_TRUE(link.sendAndWait(f.data(), f.size(), 1, 0x4001)); // a lost ack is no failure
    const auto after = std::chrono::system_clock::now();
    EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(after),
              std::chrono::floor<std::chrono::seconds>(before) + std::chrono::seconds(1));
}

TEST_F(LinkTest, LateAckOfAnotherCodeDoesNotEndTheWait) {
    Torvo_SYS_Init(nullptr);
    // The tester answers start with the acknowledgement of stop: only the awaited code counts.
    tester.answer = [](uint16_t) { return std::optional<uint16_t>(0x4000); };
    Torvo_SYS_SetMessagePump(countingPump);
    const auto f = proto::commandFrame(0x8001);
    const auto t0 = Clock::now();
    link.sendAndWait(f.data(), f.size(), 1, 0x4001);
    const auto waited = Clock::now() - t0;
    // The pump ran throughout the wait, at least every 10 ms (some slack for a busy machine).
    EXPECT_GE(gPumpCalls.load(), static_cast<int>(waited / std::chrono::milliseconds(40)));
}

TEST_F(LinkTest, BeforeInitCommandsDoNotWait) {
    tester.answer = [](uint16_t) { return std::nullopt; };
    const auto f = proto::commandFrame(0x8001);
    EXPECT_LT(secondsFor([&] { EXPECT_TRUE(link.sendAndWait(f.data(), f.size(), 1, 0x4001)); }),
              0.2);
}

namespace {
std::atomic<bool> gNestedDone{false};
void nestedPump() {
    if (gNestedDone.exchange(true))
        return;
    // A handler that runs inside the wait and issues its own command on the same slot.
    EXPECT_EQ(Torvo_SYS_ChangeToPGMode(), 1);
}
} // namespace

TEST_F(LinkTest, NestedCallFromThePumpLeavesTheOuterWaitWorking) {
    Torvo_SYS_Init(nullptr);
    gNestedDone = false;
    // The outer command's acknowledgement comes only after the nested command was answered.
    std::atomic<int> calls{0};
    tester.answer = [&](uint16_t code) -> std::optional<uint16_t> {
        if (code == 0x8001)
            return std::nullopt;
        ++calls;
        return static_cast<uint16_t>((code & 0x01FF) | 0x4000);
    };
    Torvo_SYS_SetMessagePump(nestedPump);
    const auto f = proto::commandFrame(0x8001);
    std::thread late([&] {
        while (!gNestedDone)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        tester.deliver(0x4001);
    });
    const double s =
        secondsFor([&] { EXPECT_TRUE(link.sendAndWait(f.data(), f.size(), 1, 0x4001)); });
    late.join();
    EXPECT_TRUE(gNestedDone);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(link.state(), api::kPg);
    (void)s;
}

TEST_F(LinkTest, ModeChangeSetsStateEvenWhenNothingCanBeSent) {
    Torvo_SYS_Init(nullptr);
    tester.failSends = true;
    EXPECT_EQ(Torvo_SYS_ChangeToPGMode(), 0);
    EXPECT_EQ(link.state(), api::kPg);
    EXPECT_EQ(Torvo_SYS_ChangeToPLMode(), 0);
    EXPECT_EQ(link.state(), api::kPl);
    // The PL-mode stubs answer by state and send nothing.
    EXPECT_EQ(Torvo_SYS_SetLocalDeviceAsMaster(), 1);
    EXPECT_EQ(Torvo_SYS_ConnectToSlave(5), 1);
    EXPECT_EQ(Torvo_SYS_ChangeToTAPMode(), 0);
    EXPECT_EQ(link.state(), api::kTapOrFn);
    EXPECT_EQ(Torvo_SYS_SetLocalDeviceAsSlave(), 0);
    EXPECT_EQ(Torvo_SYS_DisconnectFromSlave(), 1);
    EXPECT_EQ(tester.sentCount(), 0u);
}

TEST_F(LinkTest, WithoutAdapterEverySendFails) {
    link.setTransportForTest(nullptr);
    Torvo_SYS_Init(nullptr);
    EXPECT_EQ(Torvo_SYS_ConnectToTorvoDevice(), 0);
    EXPECT_EQ(Torvo_LC_GetBoardStatus(), 0);
    char version[8];
    EXPECT_EQ(Torvo_SYS_GetAPIVerNum(version), 1);
    EXPECT_STREQ(version, "1.3b002");
}

TEST_F(LinkTest, LinkStatusReadsFourRegistersAndReportsOnTheCallersThread) {
    static std::thread::id callbackThread;
    static std::vector<uint8_t> report;
    Torvo_SYS_Init([](const uint8_t* f, uint32_t len, uint32_t, uint32_t) {
        callbackThread = std::this_thread::get_id();
        report.assign(f, f + len);
    });
    tester.phy[1][0] = 0x1000;
    tester.phy[1][1] = 0x0004;
    tester.phy[1][4] = 0x01E1;
    tester.phy[1][5] = 0x41E1;
    auto& p = link.port(2);
    EXPECT_EQ(Torvo_LC_GetLinkStatus(2), 1);
    ASSERT_EQ(tester.sentCount(), 4u);
    const uint8_t regs[4] = {0, 1, 4, 5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(proto::FrameReader(tester.sent[i].data(), 60).be16(14), 0x8124);
        EXPECT_EQ(tester.sent[i][16], regs[i]);
    }
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    EXPECT_EQ(report, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xAC, 0x04,
                                            0x10, 0, 7}));
    EXPECT_EQ(p.mediaCode.load(), 7);

    // Ports other than 1 and 2 are refused without a frame.
    EXPECT_EQ(Torvo_LC_GetLinkStatus(3), 0);
    EXPECT_EQ(Torvo_LC_GetLinkStatus(0), 0);
    EXPECT_EQ(tester.sentCount(), 4u);
}
