// The exported commands with a scripted tester: which calls are refused without a frame, the
// frame sequences of the composite commands, and the settings they keep for each other.
#include "api/library.h"
#include "api/proto/bytes.h"
#include "api/qx250vtapi.h"
#include "scripted_tester.h"
#include "shutdown_config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace qx;

namespace {

// Reads the big-endian 16-bit value at byte off and the next byte, so bytes 0x81 0x01 give 0x8101.
// Using at() makes a frame that is too short throw and fail the test instead of reading past its
// end.
uint16_t word(const std::vector<uint8_t>& f, size_t off) {
    return static_cast<uint16_t>(f.at(off) << 8 | f.at(off + 1));
}

class Commands : public test::ScriptedLink {
protected:
    // The base setup runs before Torvo_SYS_Init, which is called with a null argument, so every
    // test starts from the state that call leaves behind.
    void SetUp() override {
        ScriptedLink::SetUp();
        Torvo_SYS_Init(nullptr);
    }
    // Collects the command code at bytes 14 and 15 of each sent frame, in send order. These are
    // the bytes right after the ether type, so tests can compare a whole command sequence in one
    // expectation.
    std::vector<uint16_t> codes() {
        std::vector<uint16_t> c;
        for (const auto& f : tester.sent)
            c.push_back(word(f, 14));
        return c;
    }
};

} // namespace

TEST_F(Commands, PgOnlyCallsAreRefusedOutsidePgModeAndBadPortsEverywhere) {
    TxPktTemplate t{};
    t.Port = 1;
    t.TemplateNo = 1;
    t.Length = 64;
    // Each entry pairs a name, printed when an expectation fails, with a call that returns the
    // command's result. The lambda for FillTxPkt captures the template by value.
    const std::vector<std::pair<const char*, std::function<uint16_t()>>> pgOnly = {
        {"StartTx", [] { return Torvo_LC_StartTxPkt(1); }},
        {"StopTx", [] { return Torvo_LC_StopTxPkt(2); }},
        {"PauseTx", [] { return Torvo_LC_PauseTxPkt(1); }},
        {"ResumeTx", [] { return Torvo_LC_ResumeTxPkt(1); }},
        {"FlowControl",
         [] {
             return Torvo_LC_SetFlowControl({1, 1, 0});
         }},
        {"ReadPHY",
         [] {
             return Torvo_LC_ReadPHY({1, 4, {}});
         }},
        {"WritePHY",
         [] {
             return Torvo_LC_WritePHY({1, {}, 5, 4, {}});
         }},
        {"TxXTrailer",
         [] {
             return Torvo_LC_SetTxXTrailer({1, 0, 1, 1, 0, 0});
         }},
        {"RxXTrailer",
         [] {
             return Torvo_LC_SetRxXTrailer({1, 0, 1, {}, 0});
         }},
        {"RxBERT", [] { return Torvo_LC_SetRxBERT(1, 1); }},
        {"StreamCounter",
         [] {
             return Torvo_LC_SetStreamCounter({1, 1});
         }},
        {"FillTxPkt", [t] { return Torvo_LC_FillTxPkt(t); }},
    };
    // Every PG-only call must return 0 in each of the three states other than kPg.
    for (int state : {api::kNotConnected, api::kTapOrFn, api::kPl}) {
        lib->setState(state);
        for (const auto& [name, call] : pgOnly)
            EXPECT_EQ(call(), 0) << name << " in state " << state;
    }
    // Refusals happen before any frame is built, so the tester has received nothing.
    EXPECT_TRUE(tester.sent.empty());

    lib->setState(api::kPg);
    // Each of these has one bad argument, which is refused even in PG mode. These include ports 0
    // and 3, 0x103 whose low byte is 3, a media port of 0, capture configuration 9, a template
    // port of -1, time-stamp mode 3 and a trailer value of 2048.
    const std::vector<std::pair<const char*, std::function<uint16_t()>>> badPort = {
        {"StartTx 3", [] { return Torvo_LC_StartTxPkt(3); }},
        {"StartTx 0", [] { return Torvo_LC_StartTxPkt(0); }},
        {"Counters 0x103", [] { return Torvo_LC_StartCounterStatistics(0x103); }},
        {"MediaType",
         [] {
             return Torvo_LC_SetMediaType({0, 7, 15, 0});
         }},
        {"StreamCounter",
         [] {
             return Torvo_LC_SetStreamCounter({3, 1});
         }},
        {"Capture", [] { return Torvo_LC_SetRxCaptureConfiguration(shutdownConfig(9)); }},
        {"FillTxPkt",
         [t]() mutable {
             t.Port = -1;
             return Torvo_LC_FillTxPkt(t);
         }},
        {"TimeStamp mode 3",
         [] {
             return Torvo_LC_SetTimeStamp({1, 3, 0});
         }},
        {"TxXTrailer 2048",
         [] {
             return Torvo_LC_SetTxXTrailer({1, 2048, 0, 0, 0, 0});
         }},
    };
    for (const auto& [name, call] : badPort)
        EXPECT_EQ(call(), 0) << name;
    EXPECT_TRUE(tester.sent.empty());

    // The low byte of the argument is the port.
    EXPECT_EQ(Torvo_LC_StartTxPkt(0x7702), 1);
    EXPECT_EQ(Torvo_LC_StartTxPkt(1), 1);
    // 0x7702 has low byte 2 and so takes the port-2 form 0x8101, while port 1 gives 0x8001. The
    // two forms differ only in bit 0x0100 of the code.
    EXPECT_EQ(codes(), (std::vector<uint16_t>{0x8101, 0x8001}));
}

TEST_F(Commands, MediaTypeUsesTheSavedFlowControl) {
    // Media type 2 on port 2 writes register 0 twice, first with 0x8000 and then with 0x2000. Byte
    // 16 of a PHY write holds the register and bytes 17 and 18 hold the value.
    EXPECT_EQ(Torvo_LC_SetMediaType({2, 2, 15, 0}), 1);
    ASSERT_EQ(codes(), (std::vector<uint16_t>{0x8120, 0x8120}));
    EXPECT_EQ(word(tester.sent[0], 17), 0x8000);
    EXPECT_EQ(word(tester.sent[1], 17), 0x2000);

    // After flow control was enabled on port 2, its auto-negotiation advertises PAUSE.
    lib->setState(api::kPg);
    // Index 1 of tester.phy holds port 2's registers. The tester answers reads with these values.
    tester.phy[1][4] = 0x01E1;
    tester.phy[1][0] = 0x1000;
    EXPECT_EQ(Torvo_LC_SetFlowControl({2, 1, 0}), 1);
    tester.sent.clear();
    EXPECT_EQ(Torvo_LC_SetMediaType({2, 7, 15, 0}), 1);
    // The flow-control setting saved for port 2 adds 0x0400 to the register-4 value, giving 0x05E0
    // where port 1 below gets 0x01E0. Register 0 is then written with 0x1200.
    ASSERT_EQ(tester.sent.size(), 3u);
    EXPECT_EQ(tester.sent[1][16], 4);
    EXPECT_EQ(word(tester.sent[1], 17), 0x05E0);
    EXPECT_EQ(word(tester.sent[2], 17), 0x1200);
    // Port 1's saved setting is its own.
    tester.sent.clear();
    Torvo_LC_SetMediaType({1, 7, 15, 0});
    EXPECT_EQ(word(tester.sent[1], 17), 0x01E0);
}

// Disabling flow control reads and rewrites register 4 (0x8024 then 0x8020), then does the same
// for register 0, and finally resends the saved capture configuration (0x8005). For register 4,
// only 0x0400 changes: 0x05E1 becomes 0x01E1.
TEST_F(Commands, FlowControlKeepsTheOtherRegisterBitsAndResendsTheConfiguration) {
    lib->setState(api::kPg);
    tester.phy[0][4] = 0x05E1;
    tester.phy[0][0] = 0x1200; // restart bit still set: the write must not carry into bit 10
    // A capture configuration must be saved first; the trailing 0x8005 frame is that saved
    // configuration resent.
    ASSERT_EQ(Torvo_LC_SetRxCaptureConfiguration(shutdownConfig(1)), 1);
    tester.sent.clear();
    EXPECT_EQ(Torvo_LC_SetFlowControl({1, 0, 0}), 1);
    ASSERT_EQ(codes(), (std::vector<uint16_t>{0x8024, 0x8020, 0x8024, 0x8020, 0x8005}));
    EXPECT_EQ(tester.sent[0][16], 4);
    EXPECT_EQ(tester.sent[1][16], 4);
    EXPECT_EQ(word(tester.sent[1], 17), 0x01E1);
    EXPECT_EQ(tester.sent[2][16], 0);
    // Register 0 is written as the read value with 0x0200 set, not added. That is why 0x1200 stays
    // 0x1200 here and 0x1000 becomes 0x1200 in the second pass.
    EXPECT_EQ(word(tester.sent[3], 17), 0x1200);
    // The low bit of the word at byte 16 of the resent configuration is the flow-control setting:
    // 0x1000 when off and 0x1001 when on. The 248-byte frame also carries the word 0x05EE at byte
    // 20.
    EXPECT_EQ(word(tester.sent[4], 16), 0x1000);
    EXPECT_EQ(word(tester.sent[4], 20), 0x05EE);
    EXPECT_EQ(tester.sent[4].size(), 248u);

    tester.sent.clear();
    tester.phy[0][4] = 0x01E1;
    tester.phy[0][0] = 0x1000;
    EXPECT_EQ(Torvo_LC_SetFlowControl({1, 1, 0}), 1);
    EXPECT_EQ(word(tester.sent[1], 17), 0x05E1);
    EXPECT_EQ(word(tester.sent[3], 17), 0x1200);
    EXPECT_EQ(word(tester.sent[4], 16), 0x1001);
}

// Saving configuration 2 sends 0x8105 and then 0x8109. Starting capture resends the configuration
// and then sends 0x811F. The resent configuration has 0x8000 in word 16 and 0x8000 in word 20, the
// latter from the bit error test set just before.
TEST_F(Commands, CaptureFlowControlAndBitErrorTestNeverUndoEachOther) {
    lib->setState(api::kPg);
    ASSERT_EQ(Torvo_LC_SetRxCaptureConfiguration(shutdownConfig(2)), 1);
    EXPECT_EQ(codes(), (std::vector<uint16_t>{0x8105, 0x8109}));
    EXPECT_EQ(Torvo_LC_SetRxBERT(2, 1), 1);
    tester.sent.clear();
    EXPECT_EQ(Torvo_LC_StartRxCapture(2), 1);
    ASSERT_EQ(codes(), (std::vector<uint16_t>{0x8105, 0x811F}));
    EXPECT_EQ(word(tester.sent[0], 16), 0x9000);
    EXPECT_EQ(word(tester.sent[0], 20), 0x85EE);
    // Only the started port's capture flag is set.
    EXPECT_EQ(lib->link.port(2).captureOn.load(), 1);
    EXPECT_EQ(lib->link.port(1).captureOn.load(), 0);

    // An invalid configuration is refused and the saved one stays.
    auto bad = shutdownConfig(2);
    // Changing one filter size makes the whole configuration invalid. It is refused before
    // anything is sent, and the capture flag is untouched.
    bad.FilterA.Size[2] = 5;
    tester.sent.clear();
    EXPECT_EQ(Torvo_LC_SetRxCaptureConfiguration(bad), 0);
    EXPECT_TRUE(tester.sent.empty());
    EXPECT_EQ(lib->link.port(2).captureOn.load(), 1);
    EXPECT_EQ(Torvo_LC_SetRxBERT(2, 0), 1);
    // Turning the bit error test off resends the saved configuration. Word 20 loses 0x8000 (0x85EE
    // becomes 0x05EE), while word 16 keeps 0x9000 because capture is still on.
    EXPECT_EQ(word(tester.sent[0], 16), 0x9000);
    EXPECT_EQ(word(tester.sent[0], 20), 0x05EE);

    tester.sent.clear();
    EXPECT_EQ(Torvo_LC_StopRxCapture(2), 1);
    EXPECT_EQ(codes(), (std::vector<uint16_t>{0x8104}));
    EXPECT_EQ(lib->link.port(2).captureOn.load(), 0);

    // A failed send leaves the capture flag set, as the call set it first.
    tester.failSends = true;
    EXPECT_EQ(Torvo_LC_StartRxCapture(1), 0);
    EXPECT_EQ(lib->link.port(1).captureOn.load(), 1);
}

TEST_F(Commands, StreamCounterGoesThroughTheModeRecord) {
    // ChangeToPGMode sends its own mode command, which is cleared so the three stream-counter
    // frames are all that remain.
    ASSERT_EQ(Torvo_SYS_ChangeToPGMode(), 1);
    tester.sent.clear();
    EXPECT_EQ(Torvo_LC_SetStreamCounter({2, 1}), 1);
    EXPECT_EQ(Torvo_LC_SetStreamCounter({1, 1}), 1);
    EXPECT_EQ(Torvo_LC_SetStreamCounter({2, 0}), 1);
    // Each call resends the whole mode record, so the bits add up: port 2 is 0x10 in byte 17, port
    // 1 is 0x20, both together 0x30, and turning port 2 off leaves 0x20.
    ASSERT_EQ(codes(), (std::vector<uint16_t>{0x8018, 0x8018, 0x8018}));
    EXPECT_EQ(tester.sent[0][17], 0x10);
    EXPECT_EQ(tester.sent[1][17], 0x30);
    EXPECT_EQ(tester.sent[2][17], 0x20);
    EXPECT_EQ(tester.sent[2][16], 0x83); // PG, both ports enabled by the connect
}

// A 1518-byte template on port 2 sends one header frame (0x8160) and two data frames (0x8161) of
// 1044 and 526 bytes.
TEST_F(Commands, FillTxPktSendsHeaderThenDataAndStopsOnABadLength) {
    lib->setState(api::kPg);
    TxPktTemplate t{};
    t.Port = 2;
    t.TemplateNo = 1;
    t.Length = 1518;
    t.FrameGap = 96;
    EXPECT_EQ(Torvo_LC_FillTxPkt(t), 1);
    EXPECT_EQ(codes(), (std::vector<uint16_t>{0x8160, 0x8161, 0x8161}));
    EXPECT_EQ(tester.sent[1].size(), 1044u);
    EXPECT_EQ(tester.sent[2].size(), 526u);
    // For lengths 47 and 2033, the header frame has already gone out when the call returns 0, and
    // no data frame follows.
    for (int32_t len : {47, 2033}) {
        tester.sent.clear();
        t.Length = len;
        EXPECT_EQ(Torvo_LC_FillTxPkt(t), 0);
        EXPECT_EQ(codes(), (std::vector<uint16_t>{0x8160}));
    }
    tester.sent.clear();
    // With every send failing, even a valid 64-byte template returns 0.
    tester.failSends = true;
    t.Length = 64;
    EXPECT_EQ(Torvo_LC_FillTxPkt(t), 0);
}

TEST_F(Commands, SimpleCommandsAndTheirCodes) {
    lib->setState(api::kPg);
    EXPECT_EQ(Torvo_LC_PauseTxPkt(2), 1);
    EXPECT_EQ(Torvo_LC_ResumeTxPkt(2), 1);
    EXPECT_EQ(Torvo_LC_StopTxPkt(1), 1);
    EXPECT_EQ(Torvo_LC_StartCounterStatistics(2), 1);
    EXPECT_EQ(Torvo_LC_StopCounterStatistics(2), 1);
    EXPECT_EQ(Torvo_LC_ClearCounterStatistics(1), 1);
    EXPECT_EQ(Torvo_LC_ClearStreamCounterStatistics(1), 1);
    EXPECT_EQ(Torvo_LC_StartRxUDFCounter(1), 1);
    EXPECT_EQ(Torvo_LC_StopRxUDFCounter(1), 1);
    EXPECT_EQ(Torvo_LC_SetTimeStamp({2, 1, 0x1234}), 1);
    EXPECT_EQ(Torvo_LC_ReadPHY({2, 1, {}}), 1);
    // The third field of the WritePHY argument becomes the value at bytes 17 and 18, and the
    // fourth becomes the register at byte 16. The last two expectations show this.
    EXPECT_EQ(Torvo_LC_WritePHY({1, {}, 0xABCD, 9, {}}), 1);
    // Codes in call order. PauseTx and ResumeTx on port 2 give 0x8102 and 0x8103, StopTx on port 1
    // gives 0x8000, ReadPHY on port 2 gives 0x8124, and WritePHY on port 1 gives 0x8020.
    EXPECT_EQ(codes(), (std::vector<uint16_t>{0x8102, 0x8103, 0x8000, 0x810D, 0x810C, 0x800E,
                                              0x800F, 0x8009, 0x8008, 0x8111, 0x8124, 0x8020}));
    EXPECT_EQ(tester.sent.back()[16], 9);
    EXPECT_EQ(word(tester.sent.back(), 17), 0xABCD);
    // Counters and time stamp work outside PG mode too.
    lib->setState(api::kTapOrFn);
    EXPECT_EQ(Torvo_LC_ClearCounterStatistics(2), 1);
    EXPECT_EQ(Torvo_LC_SetTimeStamp({1, 0, 0}), 1);
}

namespace {
// Holds each (text, caption) pair passed to the message box callback. The one test that uses it
// clears it at its start.
std::vector<std::pair<std::string, std::string>> gMessages;
void recordMessage(const char* text, const char* caption) {
    gMessages.emplace_back(text, caption);
}
} // namespace

TEST_F(Commands, FpgaFilesThatCannotBeLoaded) {
    gMessages.clear();
    Torvo_SYS_SetMessageBox(recordMessage);
    // A missing file and a null path each produce one message and send nothing. Only the first
    // message's text and caption are checked.
    EXPECT_EQ(Torvo_SYS_DownloadFPGA("/nonexistent/image.bit"), 0);
    EXPECT_EQ(Torvo_SYS_DownloadFPGA(nullptr), 0);
    ASSERT_EQ(gMessages.size(), 2u);
    EXPECT_EQ(gMessages[0], std::make_pair(std::string("FPGA file error!"), std::string("Note")));
    EXPECT_TRUE(tester.sent.empty());

    // Without a marker, or without a whole block: only the mode command with the download bit.
    const auto dir = std::filesystem::temp_directory_path();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"no marker", std::vector<uint8_t>(4096, 0x40)},
        {"no whole block", {0x40, 0x00, 0x01, 0x00, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        // The process id in the name keeps parallel test processes from sharing a file. The same
        // path is rewritten for each case and removed afterwards.
        const auto path = dir / ("qx-fpga-test-" + std::to_string(getpid()));
        // The temporary stream is flushed and closed at the end of this statement, so the whole
        // file is on disk before DownloadFPGA opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        tester.sent.clear();
        // Each unusable file returns 0 after sending only one mode command (0x8018), with 0x20 set
        // in byte 16. No further message is shown, so the count stays at 2.
        EXPECT_EQ(Torvo_SYS_DownloadFPGA(path.c_str()), 0) << c.name;
        ASSERT_EQ(codes(), (std::vector<uint16_t>{0x8018})) << c.name;
        EXPECT_EQ(tester.sent[0][16] & 0x20, 0x20);
        std::filesystem::remove(path);
    }
    EXPECT_EQ(gMessages.size(), 2u);
    // The download bit stays in every later mode command until a download completes.
    tester.sent.clear();
    Torvo_SYS_ChangeToPGMode();
    // 0xA3 is the PG value 0x83 with the download bit 0x20 still set.
    EXPECT_EQ(tester.sent.at(0)[16], 0xA3); // PG, both ports, download
}
