// The program against the emulator: it starts connected, shows both ports' media and the
// hardware version, and its close sequence leaves the tester neutral in the documented order
// and ends the process with exit status 1.
#include "e2e_env.h"

#include "api/proto/codes.h"

#include <pcap/pcap.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>

using namespace qx;

namespace {

// Control frames from the host in the record, by code, in order.
std::vector<uint16_t> recordedCommands(const std::string& path) {
    std::vector<uint16_t> codes;
    char err[PCAP_ERRBUF_SIZE];
    pcap_t* p = pcap_open_offline(path.c_str(), err);
    if (!p)
        return codes;
    pcap_pkthdr* h;
    const u_char* d;
    while (pcap_next_ex(p, &h, &d) == 1) {
        if (h->caplen < 16 || d[12] != 0xFF || (d[13] != 0xAC && d[13] != 0xAD))
            continue;
        const uint16_t code = static_cast<uint16_t>(d[14] << 8 | d[15]);
        if (code & 0x8000)
            codes.push_back(code);
    }
    pcap_close(p);
    return codes;
}

// The codes with runs of one code folded into one (a call may send several frames).
std::vector<uint16_t> folded(const std::vector<uint16_t>& codes) {
    std::vector<uint16_t> out;
    for (uint16_t c : codes)
        if (out.empty() || out.back() != c)
            out.push_back(c);
    return out;
}

std::string hex(const std::vector<uint16_t>& v) {
    std::ostringstream s;
    for (uint16_t c : v)
        s << std::hex << c << ' ';
    return s.str();
}

} // namespace

TEST(Program, StartsShowsMediaAndClosesInOrder) {
    const std::string dir =
        std::filesystem::temp_directory_path() / ("qx-e2e-program-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string record = dir + "/record.pcap";
    emu::Options o;
    o.recordPath = record;
    auto emulator = e2e::startEmulator(o);
    ASSERT_TRUE(emulator);

    const e2e::DriverRun run = e2e::runDriver(QX_PROGRAM_DRIVER, dir, {dir});
    std::printf("%s", run.output.c_str());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("caption: QX-250VT QoS\n"), std::string::npos);
    EXPECT_TRUE(
        std::regex_search(run.output, std::regex("tester MAC: [0-9A-F]{2}(-[0-9A-F]{2}){5}\n")));
    EXPECT_NE(run.output.find("media A: 100 FULL\n"), std::string::npos);
    EXPECT_NE(run.output.find("media B: 100 FULL\n"), std::string::npos);
    EXPECT_NE(run.output.find("about: Hardware version: 1.2\n"), std::string::npos);
    EXPECT_EQ(run.output.find("close returned"), std::string::npos);
    EXPECT_EQ(run.output.find("message:"), std::string::npos);
    emulator->stop();

    using namespace qx::proto;
    auto cmd = [](uint8_t fn, unsigned port) { return commandCode(fn, port); };
    // The test panel's stop, trailers off, then the sixteen steps; the capture settings go out as
    // receive and UDF configuration, the media type as PHY writes, the stream counters and TAP mode
    // as the mode command (both stream counter steps' mode commands fold into one here).
    const std::vector<uint16_t> shutdown = {
        cmd(kFnStopTx, 1),        cmd(kFnStopTx, 2),        cmd(kFnStopCounters, 1),
        cmd(kFnStopCounters, 2),  cmd(kFnTxXTrailer, 1),    cmd(kFnTxXTrailer, 2),
        cmd(kFnRxXTrailer, 1),    cmd(kFnRxXTrailer, 2),    cmd(kFnMode, 1),
        cmd(kFnStopRxCapture, 1), cmd(kFnStopRxCapture, 2), cmd(kFnStopUdf, 1),
        cmd(kFnStopUdf, 2),       cmd(kFnStopCounters, 1),  cmd(kFnStopCounters, 2),
        cmd(kFnRxConfig, 1),      cmd(kFnUdfConfig, 1),     cmd(kFnRxConfig, 2),
        cmd(kFnUdfConfig, 2),     cmd(kFnPhyWrite, 1),      cmd(kFnPhyWrite, 2),
        cmd(kFnStopTx, 1),        cmd(kFnStopTx, 2),        cmd(kFnMode, 1)};
    const auto all = recordedCommands(record);
    const auto seen = folded(all);
    ASSERT_GE(seen.size(), shutdown.size()) << hex(seen);
    const std::vector<uint16_t> tail(seen.end() - static_cast<long>(shutdown.size()), seen.end());
    EXPECT_EQ(hex(tail), hex(shutdown)) << "all: " << hex(seen);
    std::filesystem::remove_all(dir);
}

TEST(Program, ShowsLinkDownWhenTheTesterGoes) {
    // The tester's interface disappears while the program runs: both ports show link down,
    // and closing still ends the process as usual.
    const std::string dir =
        std::filesystem::temp_directory_path() / ("qx-e2e-unplug-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto emulator = e2e::startEmulator();
    ASSERT_TRUE(emulator);
    const e2e::DriverRun run = e2e::runDriver(QX_PROGRAM_DRIVER, dir, {dir, "--unplug"});
    std::printf("%s", run.output.c_str());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("media A: 100 FULL\n"), std::string::npos);
    EXPECT_NE(run.output.find("unplugged A: Link Down\n"), std::string::npos);
    EXPECT_NE(run.output.find("unplugged B: Link Down\n"), std::string::npos);
    EXPECT_NE(run.output.find("terminate\n"), std::string::npos);
    emulator->stop();
    std::filesystem::remove_all(dir);
}
