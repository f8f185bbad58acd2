// The configuration file: reader rules, the writer's exact bytes, round trips and hostile files.
#include "core/config/cfg_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace qx::app;
using namespace std::string_literals;

namespace {

// A block with something in every field, so a test sees what a file left alone.
TestConfig startingBlock() {
    // Every other field gets a distinct value, so a test can see which ones a read changed.
    // Setting the derived fields too shows that the reader never touches them.
    TestConfig c;
    ApplyDemoDefaults(c);
    c.StreamPktRate.fill(777);
    c.PauseGap = 555;
    return c;
}

// Binary mode returns the bytes unchanged, CR LF included.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream truncates any existing file and closes at the end of the statement.
void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

struct ReadCase {
    const char* name;
    std::string text;
    // Applied to a copy of the starting block, it gives the block expected after the read.
    std::function<void(TestConfig&)> expect; // applied to the starting block
    std::string error;                       // expected error text, empty when none
};

// Each text is read over startingBlock(). A case with an error lists only the lines applied before
// the bad value.
const ReadCase kReadCases[] = {
    {"empty file", "", [](TestConfig&) {}, ""},
    {"only the end line", "##end##\r\n", [](TestConfig&) {}, ""},
    {"plain key", "VID1=5\r\n", [](TestConfig& c) { c.VID[0] = 5; }, ""},
    {"keys are case-sensitive", "vid1=5\r\n", [](TestConfig&) {}, ""},
    {"no blank before =", "VID1 =5\r\n", [](TestConfig&) {}, ""},
    {"leading blanks in the value", "VID1= 5\r\nCoS1=\t3\r\n",
     [](TestConfig& c) {
         c.VID[0] = 5;
         c.CoS[0] = 3;
     },
     ""},
    {"line without =", "VID1\r\n", [](TestConfig&) {}, ""},
    {"stream number out of range", "VID0=1\nVID9=1\nVID10=1\nVID=1\n", [](TestConfig&) {}, ""},
    {"derived fields are not keys", "StreamPktRate1=5\nPauseGap=3\n", [](TestConfig&) {}, ""},
    {"hex values", "CoS3=0x7\nVID4=0X1f\nVID5=$10\n",
     [](TestConfig& c) {
         c.CoS[2] = 7;
         // Both "0x" and "0X" prefixes are accepted, so 0X1f reads as 31.
         c.VID[3] = 31;
         // A "$" prefix is also read as hex, so $10 reads as 16.
         c.VID[4] = 16;
     },
     ""},
    {"last line wins", "PktLen2=100\nPktLen2=200\n", [](TestConfig& c) { c.PktLen[1] = 200; }, ""},
    {"16-bit fields keep the low bits",
     "EnableStream1=65536\nEnableVLAN8=-1\nEnableStream2=0x1FFFF\n",
     [](TestConfig& c) {
         // These fields are 16 bits wide: 65536 keeps its low bits as 0, -1 becomes 0xFFFF, and
         // 0x1FFFF becomes 0xFFFF.
         c.EnableStream[0] = 0;
         c.EnableVLAN[7] = 0xFFFF;
         c.EnableStream[1] = 0xFFFF;
     },
     ""},
    {"out-of-range values are stored", "VID1=5000\nTestTime=-1\nRxUtil=99\n",
     [](TestConfig& c) {
         c.VID[0] = 5000;
         // -1 in the unsigned 32-bit TestTime is stored as 0xFFFFFFFF.
         c.TestTime = 0xFFFFFFFF;
         c.RxUtil = 99;
     },
     ""},
    {"NumOfStream is taken as written", "EnableStream3=0\nNumOfStream=5\n",
     [](TestConfig& c) {
         c.EnableStream[2] = 0;
         c.NumOfStream = 5;
     },
     ""},
    {"addresses in any case, extra characters ignored", "DA=0a0B0c0D0e0F\nSA=112233445566zz\n",
     [](TestConfig& c) {
         c.DA = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
         c.SA = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
     },
     ""},
    {"every single key",
     "TestDirection=1\nTxMeditType=5\nRxMeditType=6\nRxUtil=3\nTestTime=120\nNumOfStream=2\n"
     "TxFrameGap8=1000\nEnableVLAN3=0\n",
     [](TestConfig& c) {
         c.TestDirection = 1;
         c.TxMeditType = 5;
         c.RxMeditType = 6;
         c.RxUtil = 3;
         c.TestTime = 120;
         c.NumOfStream = 2;
         c.TxFrameGap[7] = 1000;
         c.EnableVLAN[2] = 0;
     },
     ""},
    {"lines after the end line are ignored", "VID1=5\n##end##\nVID1=6\n",
     [](TestConfig& c) { c.VID[0] = 5; }, ""},
    {"only the exact end line ends", "##END##\n##end## \n ##end##\nVID1=6\n",
     [](TestConfig& c) { c.VID[0] = 6; }, ""},
    {"last line without a break", "VID1=5\nVID2=6",
     [](TestConfig& c) {
         c.VID[0] = 5;
         c.VID[1] = 6;
     },
     ""},
    {"CR, LF and CR LF all break lines", "VID1=1\rVID2=2\nVID3=3\r\nVID4=4\n\rVID5=5",
     [](TestConfig& c) {
         // Sets VID1..VID5 to 1..5. "\n\r" counts as two breaks, with an empty line between them.
         for (int i = 0; i < 5; ++i)
             c.VID[i] = i + 1;
     },
     ""},
    {"NUL bytes are ordinary characters", "VID1\0=5\nVID2=5\0\nVID3=3\n"s, [](TestConfig&) {},
     "'5\0' is not a valid integer value"s},
    {"a bad value stops the read, earlier lines stay", "VID1=5\nCoS1=abc\nPktLen1=100\n",
     [](TestConfig& c) { c.VID[0] = 5; }, "'abc' is not a valid integer value"},
    {"trailing blank is not an integer", "VID1=5 \n", [](TestConfig&) {},
     "'5 ' is not a valid integer value"},
    {"empty value", "TestTime=\n", [](TestConfig&) {}, "'' is not a valid integer value"},
    {"decimal point", "TestTime=1.5\n", [](TestConfig&) {}, "'1.5' is not a valid integer value"},
    {"overflow", "VID1=2147483648\n", [](TestConfig&) {},
     "'2147483648' is not a valid integer value"},
    {"second = belongs to the value", "VID1==5\n", [](TestConfig&) {},
     "'=5' is not a valid integer value"},
    {"short address", "DA=0080C800020\n", [](TestConfig&) {},
     "'0080C800020' is not a valid integer value"},
    {"address with a non-hex digit", "SA=0080C80002G1\n", [](TestConfig&) {},
     "'0080C80002G1' is not a valid integer value"},
    {"address with a blank", "DA= 080C8000201\n", [](TestConfig&) {},
     "' 080C8000201' is not a valid integer value"},
};

TEST(ReadCfg, FollowsTheReaderRules) {
    for (const ReadCase& c : kReadCases) {
        TestConfig expected = startingBlock();
        c.expect(expected);
        TestConfig actual = startingBlock();
        // The status is 1 whenever text was read, even when a bad value stopped the read.
        const CfgReadResult r = ReadCfgText(c.text, actual);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(actual, expected) << c.name;
        if (c.error.empty()) {
            // The message after << is evaluated only when the check fails, that is when an error
            // is present, so dereferencing r.error there is valid.
            EXPECT_FALSE(r.error) << c.name << ": " << r.error->text;
        } else if (!r.error) {
            ADD_FAILURE() << c.name << ": no error";
        } else {
            // A read error always carries the caption "Error".
            EXPECT_EQ(r.error->caption, "Error") << c.name;
            EXPECT_EQ(r.error->text, c.error) << c.name;
        }
    }
}

TEST(ReadCfg, SameResultWhateverTheReadBlocks) {
    // Line breaks split across blocks must not add or lose lines.
    const std::string text =
        "VID1=1\r\nVID2=2\r\rVID3=3\n\nCoS1=0x7\r\nDA=0080c8000201\r##end##\r\nVID4=9";
    TestConfig whole = startingBlock();
    ReadCfgText(text, whole);
    // Every split point, including 0 and the full size, feeds the text in two parts. The result
    // must equal the whole read.
    for (size_t split = 0; split <= text.size(); ++split) {
        TestConfig parts = startingBlock();
        CfgReader reader(parts);
        reader.feed(std::string_view(text).substr(0, split));
        reader.feed(std::string_view(text).substr(split));
        reader.finish();
        EXPECT_EQ(parts, whole) << "split at " << split;
    }
    TestConfig bytes = startingBlock();
    CfgReader reader(bytes);
    // Feeds one byte at a time, so every CR LF pair is split across two calls.
    for (char ch : text)
        reader.feed(std::string_view(&ch, 1));
    reader.finish();
    EXPECT_EQ(bytes, whole);
}

TEST(ReadCfg, MissingFileChangesNothingAndIsNotReported) {
    TempDir dir;
    TestConfig cfg = startingBlock();
    // A missing folder counts as a missing file too: status 0, no error.
    for (const auto& path : {dir / "none.cfg", dir / "nodir/none.cfg"}) {
        const CfgReadResult r = ReadCfgFile(path, cfg);
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(r.error);
    }
    EXPECT_EQ(cfg, startingBlock());
}

TEST(ReadCfg, RefusesWhatIsNotAPlainFile) {
    // A folder, a device or a pipe has no end; reading one must fail at once, not spin or hang
    // (opening a pipe alone waits for a writer).
    TempDir dir;
    const std::filesystem::path fifo = dir / "pipe.cfg";
    // Creates a named pipe that nobody writes to, so a plain open would block.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::filesystem::path& path :
         {dir.path(), std::filesystem::path("/dev/zero"), fifo}) {
        TestConfig cfg = startingBlock();
        const CfgReadResult r = ReadCfgFile(path, cfg);
        // Each of these gives status 0 with an error naming the path, and the block is left
        // unchanged.
        EXPECT_EQ(r.status, 0) << path;
        ASSERT_TRUE(r.error) << path;
        EXPECT_EQ(r.error->text,
                  "Cannot open file \"" + path.string() + "\". It is not a regular file.");
        EXPECT_EQ(cfg, startingBlock());
    }
}

// A hand-filled block with distinct values in every field; its file is spelt out below.
TestConfig variedBlock() {
    // Per-stream values follow i, so each line of the expected file can be worked out. For
    // example, stream 3 (i=2) is disabled and tagged, with VID 102, CoS 5, PktLen 260 and
    // TxFrameGap 104.
    TestConfig c;
    for (int i = 0; i < kStreamCount; ++i) {
        c.EnableStream[i] = i % 2;
        c.EnableVLAN[i] = (i + 1) % 2;
        c.VID[i] = 100 + i;
        c.CoS[i] = 7 - i;
        c.PktLen[i] = 60 + 100 * i;
        c.TxFrameGap[i] = 96 + 4 * i;
    }
    c.StreamPktRate.fill(12345); // derived: never written
    c.DA = {0x00, 0x80, 0xC8, 0x00, 0x02, 0x01};
    c.SA = {0xAB, 0xCD, 0xEF, 0x0A, 0xBC, 0xFF};
    c.TestDirection = 1;
    c.TxMeditType = 5;
    c.RxMeditType = 7;
    c.RxUtil = 13;
    c.PauseGap = 4242; // derived: never written
    // The writer prints this unsigned value as signed, so it appears as TestTime=-1.
    c.TestTime = 0xFFFFFFFF;
    c.NumOfStream = 4;
    return c;
}

// 8 streams of 6 keys make 48 lines, plus DA, SA and 6 scalars, plus the end line: 57. Each line
// ends in CR LF.
TEST(WriteCfg, WritesTheExact57Lines) {
    const std::vector<std::string> lines = {
        "EnableStream1=0", "EnableVLAN1=1",   "VID1=100",        "CoS1=7",
        "PktLen1=60",      "TxFrameGap1=96",  "EnableStream2=1", "EnableVLAN2=0",
        "VID2=101",        "CoS2=6",          "PktLen2=160",     "TxFrameGap2=100",
        "EnableStream3=0", "EnableVLAN3=1",   "VID3=102",        "CoS3=5",
        "PktLen3=260",     "TxFrameGap3=104", "EnableStream4=1", "EnableVLAN4=0",
        "VID4=103",        "CoS4=4",          "PktLen4=360",     "TxFrameGap4=108",
        "EnableStream5=0", "EnableVLAN5=1",   "VID5=104",        "CoS5=3",
        "PktLen5=460",     "TxFrameGap5=112", "EnableStream6=1", "EnableVLAN6=0",
        "VID6=105",        "CoS6=2",          "PktLen6=560",     "TxFrameGap6=116",
        "EnableStream7=0", "EnableVLAN7=1",   "VID7=106",        "CoS7=1",
        "PktLen7=660",     "TxFrameGap7=120", "EnableStream8=1", "EnableVLAN8=0",
        "VID8=107",        "CoS8=0",          "PktLen8=760",     "TxFrameGap8=124",
        "DA=0080C8000201", "SA=ABCDEF0ABCFF", "TestDirection=1", "TxMeditType=5",
        "RxMeditType=7",   "RxUtil=13",       "TestTime=-1",     "NumOfStream=4",
        "##end##",
    };
    ASSERT_EQ(lines.size(), 57u);
    std::string golden;
    for (const std::string& l : lines)
        golden += l + "\r\n";

    TempDir dir;
    const auto path = dir / "t.cfg";
    writeFile(path, std::string(5000, 'x')); // an existing longer file is truncated
    EXPECT_EQ(WriteCfgFile(path, variedBlock()), 1);
    EXPECT_EQ(readFile(path), golden);
}

TEST(WriteCfg, ReadingBackReproducesEveryStoredField) {
    // Fills each field with the edge values of its type, to check that nothing is clipped or
    // changes sign on the way out and back.
    TestConfig extremes;
    extremes.EnableStream.fill(0xFFFF);
    extremes.EnableVLAN.fill(0x8000);
    extremes.VID.fill(std::numeric_limits<int32_t>::min());
    extremes.CoS.fill(std::numeric_limits<int32_t>::max());
    extremes.PktLen.fill(-1);
    extremes.TxFrameGap.fill(1324217727);
    extremes.DA.fill(0xFF);
    extremes.TestDirection = -7;
    extremes.TxMeditType = 255;
    extremes.RxMeditType = std::numeric_limits<int32_t>::min();
    extremes.RxUtil = -1;
    extremes.TestTime = 0x80000000;
    extremes.NumOfStream = 0xFFFFFFFF;

    std::vector<TestConfig> blocks = {variedBlock(), startingBlock(), extremes, TestConfig{}};
    // A fixed seed makes the 20 random blocks the same on every run.
    std::mt19937 rng(7);
    for (int n = 0; n < 20; ++n) {
        TestConfig c;
        for (int i = 0; i < kStreamCount; ++i) {
            // Casting to each field's width fills all its bits.
            c.EnableStream[i] = static_cast<uint16_t>(rng());
            c.EnableVLAN[i] = static_cast<uint16_t>(rng());
            c.VID[i] = static_cast<int32_t>(rng());
            c.CoS[i] = static_cast<int32_t>(rng());
            c.PktLen[i] = static_cast<int32_t>(rng());
            c.TxFrameGap[i] = static_cast<int32_t>(rng());
        }
        for (int i = 0; i < kMacLength; ++i) {
            c.DA[i] = static_cast<uint8_t>(rng());
            c.SA[i] = static_cast<uint8_t>(rng());
        }
        c.TestDirection = static_cast<int32_t>(rng());
        c.TxMeditType = static_cast<int32_t>(rng());
        c.RxMeditType = static_cast<int32_t>(rng());
        c.RxUtil = static_cast<int32_t>(rng());
        c.TestTime = rng();
        c.NumOfStream = rng();
        blocks.push_back(c);
    }

    TempDir dir;
    const auto path = dir / "round.cfg";
    for (const TestConfig& written : blocks) {
        ASSERT_EQ(WriteCfgFile(path, written), 1);
        TestConfig read;
        const CfgReadResult r = ReadCfgFile(path, read);
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(r.error);
        TestConfig expected = written;
        expected.StreamPktRate = {}; // derived fields are neither written nor read
        expected.PauseGap = 0;
        // On failure, prints the text that was written, for comparison with what was read.
        EXPECT_EQ(read, expected) << FormatCfgText(written);
    }
}

TEST(WriteCfg, ReportsFilesItCannotWrite) {
    TempDir dir;
    // Fails for a missing folder and for a path that is a folder.
    EXPECT_EQ(WriteCfgFile(dir / "missing/t.cfg", variedBlock()), 0);
    EXPECT_EQ(WriteCfgFile(dir.path(), variedBlock()), 0);
    if (std::filesystem::exists("/dev/full")) { // opens, but every write fails
        EXPECT_EQ(WriteCfgFile("/dev/full", variedBlock()), 0);
    }
}

class HostileFile : public ::testing::Test {
protected:
    // Writes the bytes as bad.cfg and reads them over a fresh starting block, which stays in cfg_
    // for the checks.
    CfgReadResult read(const std::string& bytes) {
        writeFile(dir_ / "bad.cfg", bytes);
        cfg_ = startingBlock();
        return ReadCfgFile(dir_ / "bad.cfg", cfg_);
    }
    TempDir dir_;
    TestConfig cfg_;
};

TEST_F(HostileFile, HugeLinesAreSkippedOrRefused) {
    // 8 MiB of '0' characters.
    const std::string huge(8 << 20, '0');

    // A huge unknown line is skipped; the reader goes on with the next line.
    CfgReadResult r = read("VID1=1\n" + std::string(8 << 20, 'K') + "=5\nVID2=2\n");
    EXPECT_FALSE(r.error);
    EXPECT_EQ(cfg_.VID[0], 1);
    EXPECT_EQ(cfg_.VID[1], 2);

    // A known key with a huge value is a conversion error quoting only the value's start.
    r = read("VID1=1\nVID2=" + huge + "7\nVID3=3\n");
    ASSERT_TRUE(r.error);
    // The quoted value is cut to its first 64 characters followed by "...".
    EXPECT_EQ(r.error->text, "'" + std::string(64, '0') + "...' is not a valid integer value");
    EXPECT_EQ(cfg_.VID[0], 1);
    // The error stops the read, so VID2 and VID3 keep their starting values.
    EXPECT_EQ(cfg_.VID[1], startingBlock().VID[1]);
    EXPECT_EQ(cfg_.VID[2], startingBlock().VID[2]);

    // An address only needs its first twelve characters.
    r = read("DA=112233445566" + huge + "\nVID1=9\n");
    EXPECT_FALSE(r.error);
    EXPECT_EQ(cfg_.DA, (std::array<uint8_t, 6>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
    EXPECT_EQ(cfg_.VID[0], 9);

    // An end line that carries more is no end line.
    r = read("##end##" + huge + "\nVID1=9\n");
    // The long line is not an end line, so reading goes on and VID1=9 applies.
    EXPECT_EQ(cfg_.VID[0], 9);
}

TEST_F(HostileFile, NoLineBreaksAtAll) {
    // 16 MiB with no break is a single line without "=". It changes nothing and is not an error.
    const CfgReadResult r = read(std::string(16 << 20, 'A'));
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(cfg_, startingBlock());
}

TEST_F(HostileFile, BinaryDataNeverBreaksTheBlock) {
    std::mt19937 rng(42);
    for (int n = 0; n < 20; ++n) {
        // 64 KiB of random bytes in each of the 20 rounds.
        std::string bytes(1 << 16, '\0');
        for (char& b : bytes)
            b = static_cast<char>(rng());
        // A valid line buried in noise still applies, unless noise before it failed to convert.
        bytes += "\nVID8=8\n";
        const CfgReadResult r = read(bytes);
        EXPECT_EQ(r.status, 1);
        // The noise can hold a known key with a bad value, which stops the read. So VID8 is
        // checked only when no error was reported.
        if (!r.error) {
            EXPECT_EQ(cfg_.VID[7], 8);
        }
        const TestConfig start = startingBlock();
        // Whatever the bytes, the derived fields keep their starting values.
        EXPECT_EQ(cfg_.StreamPktRate, start.StreamPktRate);
        EXPECT_EQ(cfg_.PauseGap, start.PauseGap);
    }
}

long maxResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is the peak resident set size in kilobytes.
    return usage.ru_maxrss;
}

// The growth of the peak resident memory while f runs, in kB, measured in a forked child: the
// peak is a high-water mark, so in this process it would hide any growth below what an earlier
// test already reached. The child starts with the parent's current resident set as its peak.
// Nothing is returned when the child fails.
std::optional<long> peakGrowthKb(const std::function<void()>& f) {
    // The pipe carries the child's single measurement back to the parent.
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const long before = maxResidentKb();
        f();
        const long grown = maxResidentKb() - before;
        // The child sends the growth as raw bytes of a long, the same type the parent reads.
        const bool sent = ::write(fds[1], &grown, sizeof grown) == sizeof grown;
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    long grown = 0;
    // A failed fork (pid -1) leaves got false, so the result is empty.
    const bool got = pid > 0 && ::read(fds[0], &grown, sizeof grown) == sizeof grown;
    ::close(fds[0]);
    int status = 0;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    // An empty result covers a lost value and any child exit other than code 0, including the
    // _exit(2) calls inside f.
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return grown;
}

TEST_F(HostileFile, HundredMegabytesAreStreamedNotLoaded) {
    const auto path = dir_ / "big.cfg";
    {
        // Writes 100 junk lines of 1 MiB each, then a valid key and the end line at the very end.
        std::ofstream out(path, std::ios::binary);
        const std::string junk = "Junk=" + std::string(1 << 20, 'j') + "\r\n";
        for (int i = 0; i < 100; ++i)
            out << junk;
        out << "VID1=42\r\n##end##\r\n";
    }
    // The file must exceed 100 MiB for the memory bounds below to mean anything.
    ASSERT_GT(std::filesystem::file_size(path), 100u << 20);

    // The measure itself sees memory the reader would hold: a read that keeps the whole file.
    const std::optional<long> loaded = peakGrowthKb([&] {
        // Exits with code 2 if the read came up short, which peakGrowthKb turns into an empty
        // result.
        if (readFile(path).size() < (100u << 20))
            ::_exit(2);
    });
    ASSERT_TRUE(loaded.has_value());
    // Holding the whole file must show more than 64 MB of growth; otherwise the measure could not
    // detect a reader that loads the file.
    EXPECT_GT(*loaded, 64 * 1024);

    const std::optional<long> grownKb = peakGrowthKb([&] {
        TestConfig cfg = startingBlock();
        const CfgReadResult r = ReadCfgFile(path, cfg);
        // The line after 100 MB was reached; a mismatch shows as a child failure.
        if (r.status != 1 || r.error || cfg.VID[0] != 42)
            ::_exit(2);
    });
    ASSERT_TRUE(grownKb.has_value()) << "the read in the child failed or did not reach the end";
    // A streaming reader keeps far less than one 1 MiB line per chunk in memory, and the bound of
    // 16 MB allows for that.
    EXPECT_LT(*grownKb, 16 * 1024) << "the reader held the file in memory";
}

} // namespace
