// The library programs the emulator; what the emulator decoded with its own code is compared
// with what was asked. Also a cross-check of template data with tshark.
#include "e2e_env.h"

#include <pcap/pcap.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace qx;
using e2e::Report;
using e2e::Reports;

namespace {

// Emulator shared by every test of the suite; it is null when it failed to start, and then SetUp
// skips each test.
std::unique_ptr<emu::Emulator> gEmu;

class Commands : public ::testing::Test {
protected:
    // Detects and connects once for the whole suite, then routes every report to the recorder so
    // tests can wait on them.
    static void SetUpTestSuite() {
        gEmu = e2e::startEmulator();
        ASSERT_TRUE(gEmu);
        char desc[1024];
        ASSERT_EQ(Torvo_SYS_DetectTorvoDevice(desc), 1);
        ASSERT_EQ(Torvo_SYS_ConnectToTorvoDevice(), 1);
        Torvo_SYS_Init(&Reports::callback);
    }
    static void TearDownTestSuite() {
        // No report may reach the recorder once the tester goes: it is destroyed at exit.
        Torvo_SYS_Init(nullptr);
        gEmu.reset();
    }
    // Each test starts in PG mode with nothing recorded on either side; the mode command goes out
    // before the clears, so neither its frame nor its reply shows up in the test.
    void SetUp() override {
        if (!gEmu)
            GTEST_SKIP();
        Torvo_SYS_ChangeToPGMode();
        gEmu->clearReceived();
        Reports::instance().clear();
    }
};

// Builds a single template of length bytes with the test trailer on and fixed addresses, plus an
// 802.1Q tag after the source address when vlan is set; all other Data bytes stay zero.
TxPktTemplate streamTemplate(int port, int no, int length, int streamId, bool vlan, int cos,
                             int vid) {
    TxPktTemplate t{};
    t.Port = port;
    t.TemplateNo = no;
    t.LastTemplate = 1;
    t.Byte21Low = 8;
    t.Length = length;
    t.FrameGap = 96;
    t.Flags = 0xA0;
    t.TrailerEnable = 1;
    t.StreamId = streamId;
    std::memcpy(t.TrailerTag, "xtra", 4);
    t.HeaderValue = 16;
    t.MaskBits = 10;
    const uint8_t da[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    const uint8_t sa[6] = {0x00, 0x66, 0x77, 0x88, 0x99, 0xAA};
    std::memcpy(t.Data, da, 6);
    std::memcpy(t.Data + 6, sa, 6);
    if (vlan) {
        t.Data[12] = 0x81;
        t.Data[13] = 0x00;
        // The TCI holds the priority in its top three bits and the VLAN id below them. For
        // example, cos 6 and vid 100 give 6*8192+100 = 0xC064, stored high byte first as 0xC0,
        // 0x64.
        const uint16_t tci = static_cast<uint16_t>(cos * 8192 + vid);
        t.Data[14] = tci >> 8;
        t.Data[15] = tci & 0xFF;
    }
    return t;
}

// Builds a 60-byte pause frame with opcode 1 and the quanta big-endian at bytes 16-17. last ends
// the port's template chain. gap only sets FrameGap and is not in the frame bytes.
TxPktTemplate pauseTemplate(int port, int no, bool last, uint32_t gap, uint16_t quanta) {
    TxPktTemplate t{};
    t.Port = port;
    t.TemplateNo = no;
    t.LastTemplate = last;
    t.Byte21Low = 8;
    t.Length = 60;
    t.FrameGap = gap;
    t.Flags = 0xA0;
    t.HeaderValue = 16;
    t.MaskBits = 10;
    const uint8_t data[18] = {0x01,
                              0x80,
                              0xC2,
                              0x00,
                              0x00,
                              0x01,
                              0x00,
                              0x11,
                              0x22,
                              0x33,
                              0x44,
                              0x55,
                              0x88,
                              0x08,
                              0x00,
                              0x01,
                              static_cast<uint8_t>(quanta >> 8),
                              static_cast<uint8_t>(quanta)};
    std::memcpy(t.Data, data, sizeof data);
    return t;
}

// The data the template asked for, with the test trailer where the library puts it.
std::vector<uint8_t> expectedData(const TxPktTemplate& t) {
    std::vector<uint8_t> d(t.Data, t.Data + t.Length);
    if (t.TrailerEnable) {
        std::memcpy(d.data() + t.Length - 16, t.TrailerTag, 4);
        d[static_cast<size_t>(t.Length) - 9] = static_cast<uint8_t>(t.StreamId - 1);
    }
    return d;
}

} // namespace

TEST_F(Commands, RefusedCallsSendNothing) {
    Torvo_SYS_ChangeToTAPMode();
    // On a busy machine the acknowledgement can come after the wait ended: start counting once
    // the tester has the command.
    for (int i = 0; i < 200 && gEmu->mode().mode != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    gEmu->clearReceived();
    auto t = streamTemplate(1, 1, 64, 1, false, 0, 0);
    // In TAP mode each of these calls returns 0 and, as the final check shows, sends no frame.
    EXPECT_EQ(Torvo_LC_FillTxPkt(t), 0);
    EXPECT_EQ(Torvo_LC_StartTxPkt(1), 0);
    EXPECT_EQ(Torvo_LC_SetFlowControl({1, 1, 0}), 0);
    EXPECT_EQ(Torvo_LC_SetStreamCounter({1, 1}), 0);
    EXPECT_EQ(Torvo_LC_SetRxXTrailer({2, 0, 1, {'x', 't', 'r', 'a'}, 0}), 0);
    Torvo_SYS_ChangeToPGMode();
    // Back in PG mode a 2033-byte template still fails, yet its header frame 0x8060 goes out
    // before the refusal, which is why the expected codes hold it.
    EXPECT_EQ(Torvo_LC_FillTxPkt(streamTemplate(1, 1, 2033, 1, false, 0, 0)), 0);
    // These two are refused as well, and the expected codes show they send nothing.
    EXPECT_EQ(Torvo_LC_SetTimeStamp({1, 3, 0}), 0);
    EXPECT_EQ(Torvo_LC_StartTxPkt(3), 0);
    // The tester takes frames in order: once this last mode command is in, so is anything the
    // refused calls sent.
    Torvo_SYS_ChangeToPGMode();
    // Three frames: the mode command of the switch back to PG, the header, and the last mode
    // command.
    ASSERT_TRUE(gEmu->waitReceived(3, std::chrono::seconds(1)));
    std::vector<uint16_t> codes;
    for (const auto& r : gEmu->received())
        codes.push_back(r.code);
    // Only the mode command and the one header frame of the over-long template went out.
    EXPECT_EQ(codes, (std::vector<uint16_t>{0x8018, 0x8060, 0x8018}));
}

TEST_F(Commands, TemplatesAsTheTesterAssembledThem) {
    const auto vlan = streamTemplate(1, 1, 64, 5, true, 6, 100);
    auto jumbo = streamTemplate(1, 2, 1518, 8, true, 1, 4095);
    // A gap other than the default 96 shows that gapBits carries the value through unchanged.
    jumbo.FrameGap = 12000;
    // The pattern after the VLAN tag wraps at 256, so misplaced or dropped data shows in the
    // comparison. Bytes from 1500 on stay zero apart from the trailer.
    for (int i = 16; i < 1500; ++i)
        jumbo.Data[i] = static_cast<uint8_t>(i * 3);
    ASSERT_EQ(Torvo_LC_FillTxPkt(vlan), 1);
    ASSERT_EQ(Torvo_LC_FillTxPkt(jumbo), 1);
    // Keyed by template number: what the emulator assembled for port 1.
    const auto templates = gEmu->templates(1);
    ASSERT_EQ(templates.count(1), 1u);
    ASSERT_EQ(templates.count(2), 1u);
    struct Want {
        const TxPktTemplate& t;
        uint64_t gap;
    } wants[] = {{vlan, 96}, {jumbo, 12000}};
    for (const auto& w : wants) {
        const auto& got = templates.at(static_cast<uint32_t>(w.t.TemplateNo));
        SCOPED_TRACE(w.t.TemplateNo);
        EXPECT_TRUE(got.complete);
        EXPECT_EQ(got.length, w.t.Length);
        EXPECT_EQ(got.gapBits, w.gap);
        EXPECT_EQ(got.streamId, w.t.StreamId);
        EXPECT_EQ(got.frameCount, 0u);
        EXPECT_TRUE(got.trailerFound);
        EXPECT_EQ(std::memcmp(got.trailerTag.data(), "xtra", 4), 0);
        EXPECT_EQ(got.data, expectedData(w.t));
    }
    size_t dataFrames = 0;
    for (const auto& r : gEmu->received())
        dataFrames += r.code == 0x8061;
    EXPECT_EQ(dataFrames, 3u); // one for the short template, two for the long one
}

TEST_F(Commands, ShutdownCaptureConfigurationAndUdf) {
    RxCaptureConfig c{};
    c.Port = 2;
    c.LengthLimitHigh = 1518;
    c.LengthLimitLow = 64;
    c.CaptureFlags = 0x400;
    ASSERT_EQ(Torvo_LC_SetRxCaptureConfiguration(c), 1);
    const auto rx = gEmu->rxConfig(2);
    EXPECT_EQ(rx.lengthLimitHigh, 1518);
    EXPECT_EQ(rx.lengthLimitLow, 64);
    EXPECT_EQ(rx.captureFlags, 0x400u);
    // Configuring alone does not start capture or BERT, and no filter A field gets a position.
    EXPECT_FALSE(rx.captureOn);
    EXPECT_FALSE(rx.bert);
    for (const auto& f : rx.filterA.fields)
        EXPECT_EQ(f.positionWord, 0);
    // The same call also sent exactly one UDF frame, with every byte and code zero.
    const auto udf = gEmu->state().ports[1].udf;
    EXPECT_EQ(udf.frames, 1u);
    EXPECT_EQ(udf.udfByte1 | udf.code1 | udf.udfByte2 | udf.code2, 0);
}

TEST_F(Commands, FlowControlChangeKeepsTheOtherBitsOfRegister4) {
    ASSERT_EQ(Torvo_LC_SetMediaType({1, 7, 15, 0}), 1);
    // Register 4 of port 1's PHY after media set-up is the baseline, with bit 0x0400 clear. Each
    // flow control call must change only that bit.
    const uint16_t before = gEmu->phy(1).regs[4];
    EXPECT_EQ(before & 0x0400, 0);
    ASSERT_EQ(Torvo_LC_SetFlowControl({1, 1, 0}), 1);
    const auto on = gEmu->phy(1);
    EXPECT_EQ(on.regs[4], before | 0x0400);
    EXPECT_TRUE(gEmu->rxConfig(1).flowControl);
    ASSERT_EQ(Torvo_LC_SetFlowControl({1, 0, 0}), 1);
    EXPECT_EQ(gEmu->phy(1).regs[4], before);
    EXPECT_FALSE(gEmu->rxConfig(1).flowControl);
    // The link came back negotiated after the restart.
    Reports::instance().clear();
    EXPECT_EQ(Torvo_LC_GetLinkStatus(1), 1);
    const auto caller = std::this_thread::get_id();
    // Only the reply on the calling thread counts. Link-change reports come from the receive
    // thread and could carry a state from during the restart.
    auto media = Reports::instance().waitFor(
        [&](const Report& r) { return r.code() == 0x0400 && r.thread == caller; });
    ASSERT_TRUE(media);
    // Byte 17 is 7, the value the link suite expects of a negotiated port.
    EXPECT_EQ(media->frame.at(17), 7);
}

TEST_F(Commands, FpgaImageWithItsMarkerAtOffset100) {
    // Since 37 is odd, the pattern differs at each offset within a 256-byte block, so a shifted or
    // swapped block fails the comparison.
    std::vector<uint8_t> image(512);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 37 + 1);
    // Marker at offset 100, two blocks of image, the all-0xFF end block, then bytes never sent.
    std::vector<uint8_t> file(100 + 4 + 512 + 256 + 1000, 0x00);
    const uint8_t marker[4] = {0x40, 0x00, 0x01, 0x00};
    std::copy(marker, marker + 4, file.begin() + 100);
    std::copy(image.begin(), image.end(), file.begin() + 104);
    // Layout: marker at 100..103, image at 104..615, end block at 616..871, and 0x5A filler from
    // 872 on. The filler must never appear in the received image.
    std::fill(file.begin() + 616, file.begin() + 872, 0xFF);
    std::fill(file.begin() + 872, file.end(), 0x5A);
    const auto path = std::filesystem::temp_directory_path() / "qx-e2e-fpga.bin";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));

    // Expected result: three blocks announced and received, the download finished and ended, and
    // download mode left afterward.
    EXPECT_EQ(Torvo_SYS_DownloadFPGA(path.c_str()), 1);
    const auto fpga = gEmu->fpga();
    EXPECT_EQ(fpga.announcedBlocks, 3u);
    EXPECT_EQ(fpga.blocksReceived, 3u);
    // The all-0xFF end block is stored with the image, so the expected image gets its 256 bytes
    // too.
    image.insert(image.end(), 256, 0xFF);
    EXPECT_EQ(fpga.image, image);
    EXPECT_TRUE(fpga.finished);
    EXPECT_TRUE(fpga.ended);
    EXPECT_FALSE(gEmu->mode().fpgaDownload);
    std::filesystem::remove(path);
}

TEST_F(Commands, ForeignFramesReachTheCallbackOnlyWhileCaptureIsOn) {
    // True if any recorded report is not a 0xFFAC control frame, meaning a foreign frame reached
    // the callback.
    auto foreignSeen = [] {
        for (const auto& r : Reports::instance().all())
            if (r.etherType() != 0xFFAC)
                return true;
        return false;
    };
    // Frames are handled in order: once a counter report sent after the foreign frames is up,
    // they were handled too.
    uint8_t tag = 0;
    // Sends a full-size 0xFFAC frame with code 0x2010 and waits for that exact frame. The tag at
    // byte 100 makes each marker distinct, so a wait never matches an earlier one.
    auto passMarker = [&] {
        std::vector<uint8_t> marker(1514);
        std::fill(marker.begin(), marker.begin() + 6, 0xFF);
        marker[12] = 0xFF, marker[13] = 0xAC, marker[14] = 0x20, marker[15] = 0x10;
        marker[100] = ++tag;
        EXPECT_TRUE(gEmu->sendToHost(marker.data(), marker.size()));
        EXPECT_TRUE(Reports::instance().waitFor([&](const Report& r) { return r.frame == marker; }))
            << "marker " << int(tag);
    };
    // With capture off, five foreign frames and then a marker go out, and none of the foreign
    // frames may be recorded.
    gEmu->injectForeign(5);
    passMarker();
    EXPECT_FALSE(foreignSeen());

    ASSERT_EQ(Torvo_LC_StartRxCapture(2), 1);
    EXPECT_TRUE(gEmu->rxConfig(2).captureOn);
    // With capture on, at least one of these reaches the callback.
    gEmu->injectForeign(5);
    EXPECT_TRUE(
        Reports::instance().waitFor([](const Report& r) { return r.etherType() != 0xFFAC; }));

    ASSERT_EQ(Torvo_LC_StopRxCapture(2), 1);
    passMarker(); // the foreign frames sent while capture was on are all up
    // Clearing after the marker drops what was captured while capture was on, so the last check
    // sees only frames sent after the stop.
    Reports::instance().clear();
    gEmu->injectForeign(5);
    passMarker();
    EXPECT_FALSE(foreignSeen());
}

TEST_F(Commands, TemplateDataDecodesInTshark) {
    // command -v exits nonzero when tshark is not on the path, and the test then skips instead of
    // failing.
    if (std::system("command -v tshark >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tshark not installed";
    // One VLAN stream frame on port 1 and two pause frames on port 2, with maximum and zero
    // quanta.
    ASSERT_EQ(Torvo_LC_FillTxPkt(streamTemplate(1, 1, 64, 3, true, 5, 1234)), 1);
    ASSERT_EQ(Torvo_LC_FillTxPkt(pauseTemplate(2, 1, false, 65535, 0xFFFF)), 1);
    ASSERT_EQ(Torvo_LC_FillTxPkt(pauseTemplate(2, 2, true, 1000, 0x0000)), 1);
    const auto path = std::filesystem::temp_directory_path() / "qx-e2e-templates.pcap";
    {
        // A dead handle of Ethernet link type lets libpcap write a capture file without a device.
        // Each record header has a zero timestamp and caplen equal to len.
        pcap_t* dead = pcap_open_dead(DLT_EN10MB, 65535);
        pcap_dumper_t* d = pcap_dump_open(dead, path.c_str());
        ASSERT_NE(d, nullptr);
        // The frames are the data the emulator assembled, not the templates, so tshark checks what
        // the tester received.
        const std::vector<uint8_t> frames[] = {gEmu->templates(1).at(1).data,
                                               gEmu->templates(2).at(1).data,
                                               gEmu->templates(2).at(2).data};
        for (const auto& f : frames) {
            pcap_pkthdr h{};
            h.caplen = h.len = static_cast<bpf_u_int32>(f.size());
            pcap_dump(reinterpret_cast<u_char*>(d), &h, f.data());
        }
        pcap_dump_close(d);
        pcap_close(dead);
    }
    // Prints one comma-separated line per frame. Fields a frame lacks stay empty, which gives the
    // empty columns expected below.
    const std::string cmd = "tshark -r " + path.string() +
                            " -T fields -E separator=, -e vlan.priority -e vlan.id -e macc.opcode"
                            " -e macc.pause_time -e eth.dst 2>/dev/null";
    std::FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<std::string> lines;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        // Strips the line ending so each line compares as a plain string.
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        lines.push_back(s);
    }
    pclose(p);
    std::filesystem::remove(path);
    ASSERT_EQ(lines.size(), 3u);
    // Priority 5 and id 1234 come from the TCI. The pause frames have no VLAN fields and show
    // opcode 0x0001 with their quanta as pause time.
    EXPECT_EQ(lines[0], "5,1234,,,00:11:22:33:44:55");
    EXPECT_EQ(lines[1], ",,0x0001,65535,01:80:c2:00:00:01");
    EXPECT_EQ(lines[2], ",,0x0001,0,01:80:c2:00:00:01");
}
