// The link with a scripted tester in place of the wire: selection rule, send-and-wait, pumps,
// mode changes, refused calls, the callback's lifetime, calls made from inside the callback,
// and a lost adapter.
#include "api/adapter_select.h"
#include "api/library.h"
#include "api/proto/bytes.h"
#include "api/proto/frame.h"
#include "api/qx250vtapi.h"
#include "scripted_tester.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

using namespace qx;
using Clock = std::chrono::steady_clock;
using SysClock = std::chrono::system_clock;
using std::chrono::milliseconds;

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

std::atomic<int> gPumpCalls{0};
void countingPump() {
    ++gPumpCalls;
}

// Waits (up to a generous bound) until cond holds; false if it never did.
bool eventually(const std::function<bool()>& cond, int limitMs = 5000) {
    for (int i = 0; i < limitMs; ++i) {
        if (cond())
            return true;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return cond();
}

std::chrono::seconds secondOf(SysClock::time_point t) {
    return std::chrono::floor<std::chrono::seconds>(t.time_since_epoch());
}

std::vector<uint8_t> counterReport(uint16_t code = 0x2010) {
    const auto f = proto::commandFrame(code);
    return {f.begin(), f.end()};
}

class LinkTest : public test::ScriptedLink {
protected:
    void SetUp() override {
        ScriptedLink::SetUp();
        gPumpCalls = 0;
    }
    api::Link& link() { return lib->link; }
    // Moves the link's clock a little after the next calendar second begins, so a wait that must
    // end before that second does, or must last until it ends, is told apart by the second alone.
    SysClock::time_point atStartOfSecond() {
        clock.toNextSecond(milliseconds(20));
        return clock.calendarNow();
    }
    SysClock::time_point calendarNow() const { return clock.calendarNow(); }
};

} // namespace

TEST_F(LinkTest, AnsweredCommandReturnsAtOnceUnansweredByTheSecondsEnd) {
    Torvo_SYS_Init(nullptr);
    const auto f = proto::commandFrame(0x8001);
    // With the acknowledgement: within the calendar second it started in.
    auto before = atStartOfSecond();
    EXPECT_TRUE(link().sendAndWait(f.data(), f.size(), 1, 0x4001));
    EXPECT_EQ(secondOf(calendarNow()), secondOf(before));
    EXPECT_EQ(calendarNow(), before); // ended by the acknowledgement, not by a time-out

    tester.answer = [](uint16_t) { return std::nullopt; };
    before = calendarNow();
    EXPECT_TRUE(link().sendAndWait(f.data(), f.size(), 1, 0x4001)); // a lost ack is no failure
    EXPECT_EQ(secondOf(calendarNow()), secondOf(before) + std::chrono::seconds(1));
    // ... and no later than the second's end (within one sleep of the wait).
    EXPECT_LT(calendarNow().time_since_epoch() - secondOf(before) - std::chrono::seconds(1),
              milliseconds(5));
}

TEST_F(LinkTest, LateAckOfAnotherCodeDoesNotEndTheWait) {
    Torvo_SYS_Init(nullptr);
    // The tester answers start with the acknowledgement of stop: only the awaited code counts,
    // so the wait lasts until the calendar second ends.
    tester.answer = [](uint16_t) { return std::optional<uint16_t>(0x4000); };
    Torvo_SYS_SetMessagePump(countingPump);
    const auto f = proto::commandFrame(0x8001);
    const auto before = atStartOfSecond();
    const auto t0 = clock.now();
    link().sendAndWait(f.data(), f.size(), 1, 0x4001);
    const auto waited = clock.now() - t0;
    EXPECT_EQ(secondOf(calendarNow()), secondOf(before) + std::chrono::seconds(1));
    // The pump ran throughout the wait, at least every 10 ms.
    EXPECT_GE(waited, milliseconds(900));
    EXPECT_GE(gPumpCalls.load(), static_cast<int>(waited / api::kPumpInterval));
}

TEST_F(LinkTest, BeforeInitCommandsDoNotWait) {
    tester.answer = [](uint16_t) { return std::nullopt; };
    const auto f = proto::commandFrame(0x8001);
    const auto before = atStartOfSecond();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(link().sendAndWait(f.data(), f.size(), 1, 0x4001));
    EXPECT_EQ(secondOf(calendarNow()), secondOf(before));
}

namespace {
std::atomic<bool> gNestedStarted{false}, gNestedDone{false};
test::ScriptedTester* gLateTester = nullptr;
void nestedPump() {
    if (gNestedStarted.exchange(true)) {
        // The outer command's acknowledgement comes late: after the nested command was
        // answered and the outer wait went on.
        if (gNestedDone && gLateTester != nullptr)
            std::exchange(gLateTester, nullptr)->deliver(0x4001);
        return;
    }
    // A handler that runs inside the wait and issues its own command on the same slot.
    EXPECT_EQ(Torvo_SYS_ChangeToPGMode(), 1);
    gNestedDone = true;
}
} // namespace

TEST_F(LinkTest, NestedCallFromThePumpLeavesTheOuterWaitWorking) {
    Torvo_SYS_Init(nullptr);
    gNestedStarted = false;
    gNestedDone = false;
    gLateTester = &tester;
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
    const auto before = atStartOfSecond();
    EXPECT_TRUE(link().sendAndWait(f.data(), f.size(), 1, 0x4001));
    // Ended by the late acknowledgement, long before the calendar second's end: the nested call
    // did not leave the outer wait disarmed.
    EXPECT_EQ(secondOf(calendarNow()), secondOf(before));
    EXPECT_EQ(gLateTester, nullptr) << "the late acknowledgement was never sent";
    EXPECT_TRUE(gNestedDone);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(lib->state(), api::kPg);
    Torvo_SYS_SetMessagePump(nullptr);
    gLateTester = nullptr;
}

TEST_F(LinkTest, ModeChangeSetsStateEvenWhenNothingCanBeSent) {
    Torvo_SYS_Init(nullptr);
    tester.failSends = true;
    EXPECT_EQ(Torvo_SYS_ChangeToPGMode(), 0);
    EXPECT_EQ(lib->state(), api::kPg);
    EXPECT_EQ(Torvo_SYS_ChangeToPLMode(), 0);
    EXPECT_EQ(lib->state(), api::kPl);
    // The PL-mode stubs answer by state and send nothing.
    EXPECT_EQ(Torvo_SYS_SetLocalDeviceAsMaster(), 1);
    EXPECT_EQ(Torvo_SYS_ConnectToSlave(5), 1);
    EXPECT_EQ(Torvo_SYS_ChangeToTAPMode(), 0);
    EXPECT_EQ(lib->state(), api::kTapOrFn);
    EXPECT_EQ(Torvo_SYS_SetLocalDeviceAsSlave(), 0);
    EXPECT_EQ(Torvo_SYS_DisconnectFromSlave(), 1);
    EXPECT_EQ(tester.sentCount(), 0u);
}

TEST_F(LinkTest, WithoutAdapterEverySendFails) {
    test::freshLibrary(nullptr);
    char desc[1024];
    EXPECT_EQ(Torvo_SYS_DetectTorvoDevice(desc), 0);
    EXPECT_STREQ(desc, "NULL Description");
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
        if (len != 18)
            return; // the PHY replies pass up too
        callbackThread = std::this_thread::get_id();
        report.assign(f, f + len);
    });
    tester.phy[1][0] = 0x1000;
    tester.phy[1][1] = 0x0004;
    tester.phy[1][4] = 0x01E1;
    tester.phy[1][5] = 0x41E1;
    auto& p = link().port(2);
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

TEST_F(LinkTest, ConnectKeepsPumpingWhileTheAdapterOpens) {
    // Opening a capture takes a while (the ring is allocated and mapped); the pump must keep
    // running meanwhile. This open lasts until the pump has run a few times.
    test::setOpenHook([] { EXPECT_TRUE(eventually([] { return gPumpCalls.load() >= 3; })); });
    Torvo_SYS_SetMessagePump(countingPump);
    EXPECT_EQ(Torvo_SYS_ConnectToTorvoDevice(), 1);
    EXPECT_GE(gPumpCalls.load(), 3);
}

TEST_F(LinkTest, AFailedConnectSaysWhyThroughTheMessageHook) {
    static std::vector<std::pair<std::string, std::string>> messages;
    messages.clear();
    Torvo_SYS_SetMessageBox(
        [](const char* text, const char* caption) { messages.emplace_back(text, caption); });
    test::setOpenError("not allowed to run the capture helper");
    EXPECT_EQ(Torvo_SYS_ConnectToTorvoDevice(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].first.find("not allowed to run the capture helper"), std::string::npos);
    EXPECT_EQ(messages[0].second, "Error");

    // A failure with nothing to add says nothing more than the failed call.
    test::setOpenError("");
    test::freshLibrary(nullptr);
    Torvo_SYS_SetMessageBox(
        [](const char* text, const char* caption) { messages.emplace_back(text, caption); });
    messages.clear();
    EXPECT_EQ(Torvo_SYS_ConnectToTorvoDevice(), 0);
    EXPECT_TRUE(messages.empty());
    Torvo_SYS_SetMessageBox(nullptr);
}

// ---- the callback's lifetime ----

namespace {

struct CallbackLog {
    std::atomic<int> oldCalls{0}, newCalls{0};
    std::atomic<bool> insideOld{false}, release{false}, switched{false};
    std::atomic<bool> switchedSeenInside{false}, oldDone{false};
};
CallbackLog* gLog = nullptr;

void oldCallback(const uint8_t*, uint32_t, uint32_t, uint32_t) {
    ++gLog->oldCalls;
    gLog->insideOld = true;
    while (!gLog->release)
        std::this_thread::sleep_for(milliseconds(1));
    // The last thing this call does: has the switch already returned?
    gLog->switchedSeenInside = gLog->switched.load();
    gLog->oldDone = true;
}

void newCallback(const uint8_t*, uint32_t, uint32_t, uint32_t) {
    ++gLog->newCalls;
}

void switchingCallback(const uint8_t*, uint32_t, uint32_t, uint32_t) {
    ++gLog->oldCalls;
    EXPECT_EQ(Torvo_SYS_Init(newCallback), 1);
}

} // namespace

TEST_F(LinkTest, SwitchingTheCallbackWaitsForTheCallInProgress) {
    CallbackLog log;
    gLog = &log;
    Torvo_SYS_Init(oldCallback);
    tester.deliver(counterReport());
    ASSERT_TRUE(eventually([&] { return log.insideOld.load(); }));

    std::thread other([] {
        Torvo_SYS_Init(newCallback);
        gLog->switched = true;
    });
    // A switch that does not wait returns at once; give it every chance to.
    eventually([&] { return log.switched.load(); }, 300);
    log.release = true;
    other.join();
    ASSERT_TRUE(eventually([&] { return log.oldDone.load(); }));
    EXPECT_FALSE(log.switchedSeenInside) << "the switch returned while the old callback ran";

    // Nothing reaches the old callback after the switch.
    for (int i = 0; i < 50; ++i)
        tester.deliver(counterReport());
    EXPECT_TRUE(eventually([&] { return log.newCalls.load() == 50; }));
    EXPECT_EQ(log.oldCalls.load(), 1);
    Torvo_SYS_Init(nullptr);
    gLog = nullptr;
}

TEST_F(LinkTest, SwitchingTheCallbackFromInsideItself) {
    CallbackLog log;
    gLog = &log;
    Torvo_SYS_Init(switchingCallback);
    for (int i = 0; i < 3; ++i)
        tester.deliver(counterReport());
    EXPECT_TRUE(eventually([&] { return log.newCalls.load() == 2; }));
    EXPECT_EQ(log.oldCalls.load(), 1);
    Torvo_SYS_Init(nullptr);
    gLog = nullptr;
}

TEST_F(LinkTest, ACallbackThatThrowsLosesOnlyItsFrame) {
    static std::atomic<int> calls{0};
    calls = 0;
    Torvo_SYS_Init([](const uint8_t*, uint32_t, uint32_t, uint32_t) {
        if (calls++ == 0)
            throw std::runtime_error("callback failed");
    });
    tester.deliver(counterReport());
    tester.deliver(counterReport());
    EXPECT_TRUE(eventually([] { return calls.load() == 2; }));
    EXPECT_EQ(Torvo_SYS_ChangeToPGMode(), 1); // the receive thread still delivers acks
}

TEST_F(LinkTest, APumpThatThrowsFailsTheCallNotTheProcess) {
    Torvo_SYS_Init(nullptr);
    tester.answer = [](uint16_t) { return std::nullopt; };
    Torvo_SYS_SetMessagePump([] { throw std::runtime_error("pump failed"); });
    EXPECT_EQ(Torvo_SYS_ChangeToPGMode(), 0);
    EXPECT_EQ(Torvo_LC_GetBoardStatus(), 0);
    Torvo_SYS_SetMessagePump(nullptr);
    tester.answer = [](uint16_t code) {
        return std::optional<uint16_t>(static_cast<uint16_t>((code & 0x01FF) | 0x4000));
    };
    const auto before = atStartOfSecond();
    EXPECT_EQ(Torvo_SYS_ChangeToPGMode(), 1);
    EXPECT_EQ(secondOf(calendarNow()), secondOf(before));
}

// ---- calls from inside the callback, on the receive thread ----

namespace {

std::function<void()> gInside;
std::atomic<bool> gInsideDone{false};
std::atomic<bool> gPumpOnReceiveThread{false};
std::thread::id gMainThread;

void runInside(const uint8_t*, uint32_t, uint32_t, uint32_t) {
    if (gInside) {
        auto work = std::move(gInside);
        gInside = nullptr;
        work();
        gInsideDone = true;
    }
}

void mainThreadPump() {
    if (std::this_thread::get_id() != gMainThread)
        gPumpOnReceiveThread = true;
}

} // namespace

TEST_F(LinkTest, CallsFromInsideTheCallbackNeitherBlockNorJoinTheReceiveThread) {
    TxPktTemplate tmpl{};
    tmpl.Port = 1;
    tmpl.TemplateNo = 1;
    tmpl.Length = 64;
    struct Case {
        const char* name;
        std::function<uint16_t()> call;
        uint16_t expected;
        bool sends;
    };
    char desc[1024];
    char version[8];
    const std::vector<Case> cases = {
        // Refused: they would replace the running link, or decide from replies that only this
        // thread could deliver.
        {"Detect", [&] { return Torvo_SYS_DetectTorvoDevice(desc); }, 0, false},
        {"Connect", [] { return Torvo_SYS_ConnectToTorvoDevice(); }, 0, false},
        {"GetLinkStatus", [] { return Torvo_LC_GetLinkStatus(1); }, 0, false},
        {"SetFlowControl",
         [] {
             return Torvo_LC_SetFlowControl({1, 1, 0});
         },
         0, false},
        {"DownloadFPGA", [] { return Torvo_SYS_DownloadFPGA("/dev/null"); }, 0, false},
        // Sent without waiting for an acknowledgement.
        {"ChangeToPGMode", [] { return Torvo_SYS_ChangeToPGMode(); }, 1, true},
        {"StartTxPkt", [] { return Torvo_LC_StartTxPkt(1); }, 1, true},
        {"GetBoardStatus", [] { return Torvo_LC_GetBoardStatus(); }, 1, true},
        {"SetMediaType",
         [] {
             return Torvo_LC_SetMediaType({2, 7, 15, 0});
         },
         1, true},
        {"FillTxPkt", [&] { return Torvo_LC_FillTxPkt(tmpl); }, 1, true},
        {"StartRxCapture", [] { return Torvo_LC_StartRxCapture(2); }, 1, true},
        {"StopRxCapture", [] { return Torvo_LC_StopRxCapture(2); }, 1, true},
        {"ChangeToTAPMode", [] { return Torvo_SYS_ChangeToTAPMode(); }, 1, true},
        // Nothing to send.
        {"GetAPIVerNum", [&] { return Torvo_SYS_GetAPIVerNum(version); }, 1, false},
        {"Init", [] { return Torvo_SYS_Init(runInside); }, 1, false},
    };
    gMainThread = std::this_thread::get_id();
    gPumpOnReceiveThread = false;
    Torvo_SYS_SetMessagePump(mainThreadPump);
    Torvo_SYS_Init(runInside);
    Torvo_SYS_ChangeToPGMode();
    // No acknowledgement ever comes: a call that waited for one would last to the second's end.
    tester.answer = [](uint16_t) { return std::nullopt; };
    const auto before = atStartOfSecond();
    for (const auto& c : cases) {
        tester.clearSent();
        uint16_t result = 99;
        gInsideDone = false;
        gInside = [&] { result = c.call(); };
        tester.deliver(counterReport());
        ASSERT_TRUE(eventually([] { return gInsideDone.load(); })) << c.name;
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(tester.sentCount() > 0, c.sends) << c.name;
    }
    EXPECT_LE(secondOf(calendarNow()), secondOf(before) + std::chrono::seconds(1));
    EXPECT_FALSE(gPumpOnReceiveThread) << "the pump serves the caller's thread only";
    // The link still works from the caller's thread.
    tester.answer = [](uint16_t code) {
        return std::optional<uint16_t>(static_cast<uint16_t>((code & 0x01FF) | 0x4000));
    };
    EXPECT_EQ(Torvo_SYS_ConnectToTorvoDevice(), 1);
    EXPECT_EQ(Torvo_SYS_ChangeToPGMode(), 1);
}

TEST_F(LinkTest, TerminateFromInsideTheCallbackEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Torvo_SYS_Init(
                [](const uint8_t*, uint32_t, uint32_t, uint32_t) { Torvo_SYS_TerminateProcess(); });
            tester.deliver(counterReport());
            for (;;)
                std::this_thread::sleep_for(milliseconds(10));
        },
        ::testing::ExitedWithCode(1), "");
}

// ---- the adapter goes away ----

TEST_F(LinkTest, LostAdapterIsReportedAsLinkDownAndAReconnectWorks) {
    static std::mutex m;
    static std::vector<std::vector<uint8_t>> reports;
    reports.clear();
    Torvo_SYS_Init([](const uint8_t* f, uint32_t len, uint32_t, uint32_t) {
        std::lock_guard<std::mutex> l(m);
        reports.emplace_back(f, f + len);
    });
    tester.loseAdapter();
    auto mediaReports = [] {
        std::lock_guard<std::mutex> l(m);
        return reports;
    };
    ASSERT_TRUE(eventually([&] { return mediaReports().size() == 2; })) << mediaReports().size();
    const auto got = mediaReports();
    for (unsigned port : {1u, 2u}) {
        EXPECT_EQ(got[port - 1],
                  (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xAC, 0x04,
                                        static_cast<uint8_t>(port == 1 ? 0x00 : 0x10), 0, 255}));
        EXPECT_EQ(link().port(port).mediaCode.load(), 255);
    }
    // Commands fail at once and send nothing; a link-status query says the link is down.
    EXPECT_EQ(Torvo_SYS_ChangeToPGMode(), 0);
    EXPECT_EQ(Torvo_LC_GetLinkStatus(1), 0);
    EXPECT_EQ(tester.sentCount(), 0u);
    EXPECT_EQ(mediaReports().size(), 3u);

    char desc[1024];
    ASSERT_EQ(Torvo_SYS_DetectTorvoDevice(desc), 1);
    ASSERT_EQ(Torvo_SYS_ConnectToTorvoDevice(), 1);
    const auto before = atStartOfSecond();
    EXPECT_EQ(Torvo_SYS_ChangeToPGMode(), 1);
    EXPECT_EQ(secondOf(calendarNow()), secondOf(before)); // acknowledged again
}
