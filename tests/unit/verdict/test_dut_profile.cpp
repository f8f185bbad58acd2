// The DUT profile as users write it: a file, a built-in name or options. Every mistake is one
// line naming where it is (file, key and value, or option and value), and nothing is built.
#include "core/verdict/dut_profile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

using namespace qx;
using qx::proto::EgressQueues;
using qx::proto::WeightUnit;

namespace {

// Reads the text as a file named sw.dut, so every error begins "sw.dut:". A read error returns at
// once; otherwise the result is build's profile or error.
std::variant<cli::DutProfile, cli::VerdictError> fromText(const std::string& text) {
    cli::DutProfileInput in;
    if (auto err = in.readText(text, "sw.dut"))
        return *err;
    return in.build();
}

// Unwraps the queues of a built profile. A build error is reported through ADD_FAILURE with its
// text, so the failing input is visible.
EgressQueues queues(const std::string& text) {
    auto r = fromText(text);
    if (auto* err = std::get_if<cli::VerdictError>(&r))
        ADD_FAILURE() << err->text;
    return std::get<cli::DutProfile>(r).queues;
}

// The array index is the priority 0..7 and the value is the queue. With 4 queues, priority 0 goes
// to queue 1, above priorities 1 and 2 in queue 0.
TEST(DutProfile, StandardMapsAreTheOnesSwitchesPrint) {
    using M = std::array<uint8_t, 8>;
    EXPECT_EQ(proto::StandardPriorityMap(1), (M{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(proto::StandardPriorityMap(2), (M{0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(proto::StandardPriorityMap(4), (M{1, 0, 0, 1, 2, 2, 3, 3}));
    EXPECT_EQ(proto::StandardPriorityMap(8), (M{2, 0, 1, 3, 4, 5, 6, 7}));
}

TEST(DutProfile, FilesNamesAndOptionsGiveTheProfile) {
    const EgressQueues four = queues("Queues=4\nScheduler=sp\n");
    EXPECT_EQ(four.queues, 4);
    // Scheduler=sp makes every one of the 4 queues strict.
    EXPECT_EQ(four.strict, 4);
    EXPECT_EQ(four.map, proto::StandardPriorityMap(4));
    EXPECT_EQ(proto::DescribeEgressQueues(four), "4 queues, standard map, strict priority");

    // Mixed: comments, spaces, weights for the weighted queues only, the untagged priority.
    auto mixed = fromText("# lab switch\nQueues = 4\nScheduler=wrr\nStrict=1\nWeights=1,2,4\n"
                          "UntaggedPriority=3\n##end##\nBogus=1\n");
    // Spaces around '=' and '#' lines are accepted. With Strict=1, only the three weighted queues
    // need weights. Bogus=1 after ##end## must not be read, since an unknown key is otherwise an
    // error (see UnknownKey).
    ASSERT_TRUE(std::holds_alternative<cli::DutProfile>(mixed));
    const auto& m = std::get<cli::DutProfile>(mixed);
    EXPECT_EQ(proto::DescribeEgressQueues(m.queues),
              "4 queues, standard map, top queue strict, WRR 1:2:4 below");
    EXPECT_EQ(m.untaggedPriority, 3);

    // dwrr weighs in bytes and has no strict queue. Map=identity gives the same map as the default
    // profile.
    const EgressQueues dwrr = queues("Queues=8\nScheduler=dwrr\nWeights=1,1,2,2,4,4,8,8\n"
                                     "Map=identity\n");
    EXPECT_EQ(dwrr.unit, WeightUnit::Bytes);
    EXPECT_EQ(dwrr.strict, 0);
    EXPECT_EQ(dwrr.map, proto::DefaultEgressQueues().map);
    // fifo takes Queues=1; Queues=4 with fifo is an error (FifoWithQueues).
    EXPECT_EQ(queues("Queues=1\nScheduler=fifo\n").queues, 1);

    // Built-in names, and options over a name.
    cli::DutProfileInput named;
    // read and setOption return an error only on failure. The option at index 3 replaces the named
    // profile's weights, as the 1:2:4:8 description shows.
    ASSERT_FALSE(named.read("4q-wrr"));
    ASSERT_FALSE(named.setOption(3, "1,2,4,8"));
    auto built = named.build();
    ASSERT_TRUE(std::holds_alternative<cli::DutProfile>(built));
    EXPECT_EQ(proto::DescribeEgressQueues(std::get<cli::DutProfile>(built).queues),
              "4 queues, standard map, WRR 1:2:4:8");
    cli::DutProfileInput none;
    ASSERT_FALSE(none.read("default"));
    // The name "default" builds exactly the default egress queues.
    EXPECT_EQ(std::get<cli::DutProfile>(none.build()).queues, proto::DefaultEgressQueues());
}

// error is the whole expected line, compared exactly.
struct Bad {
    const char* name;
    const char* text;
    const char* error;
};

class BadProfile : public ::testing::TestWithParam<Bad> {};

// Every table entry must yield an error and no profile.
TEST_P(BadProfile, OneLineNamingFileKeyAndValue) {
    auto r = fromText(GetParam().text);
    ASSERT_TRUE(std::holds_alternative<cli::VerdictError>(r));
    EXPECT_EQ(std::get<cli::VerdictError>(r).text, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadProfile,
    ::testing::Values(
        Bad{"MissingKey", "Queues=4\n", "sw.dut: the key Scheduler is missing"},
        Bad{"UnknownKey", "Queues=4\nScheduler=sp\nQueue=3\n",
            "sw.dut: Queue=3: unknown key (known: Queues, Map, Scheduler, Weights, Strict, "
            "UntaggedPriority)"},
        Bad{"KeyTwice", "Queues=4\nQueues=2\nScheduler=sp\n",
            "sw.dut: Queues=2: the key is given twice"},
        Bad{"MapEntryOutOfRange", "Queues=8\nScheduler=sp\nMap=0,1,2,3,4,5,6,9\n",
            "sw.dut: Map=0,1,2,3,4,5,6,9: has a queue out of range 0..7 for priority 7"},
        Bad{"MapTooShort", "Queues=8\nScheduler=sp\nMap=0,1,2\n",
            "sw.dut: Map=0,1,2: is not eight queue numbers (priority 0..7), \"standard\" or "
            "\"identity\""},
        Bad{"MapNamesAMissingQueue", "Queues=2\nScheduler=sp\nMap=0,0,0,1,1,2,2,3\n",
            "sw.dut: Map=0,0,0,1,1,2,2,3: maps a priority to queue 2 but there are 2 queues"},
        Bad{"ZeroWeight", "Queues=2\nScheduler=wrr\nWeights=0,1\n",
            "sw.dut: Weights=0,1: has a weight out of range 1..65535"},
        Bad{"NegativeWeight", "Queues=2\nScheduler=wrr\nWeights=1,-2\n",
            "sw.dut: Weights=1,-2: has a weight out of range 1..65535"},
        Bad{"WeightCount", "Queues=4\nScheduler=wrr\nWeights=1,2\n",
            "sw.dut: Weights=1,2: is 2 weights for 4 queues of which 4 are weighted"},
        Bad{"MoreStrictThanQueues", "Queues=4\nScheduler=wrr\nStrict=5\n",
            "sw.dut: Strict=5: is more strict queues than the 4 queues"},
        Bad{"StrictWithStrictPriority", "Queues=4\nScheduler=sp\nStrict=1\n",
            "sw.dut: Strict=1: applies to a wrr or dwrr scheduler only"},
        Bad{"UnknownScheduler", "Queues=4\nScheduler=wfq\n",
            "sw.dut: Scheduler=wfq: is not sp, wrr, dwrr or fifo"},
        Bad{"QueuesOutOfRange", "Queues=9\nScheduler=sp\n",
            "sw.dut: Queues=9: is not a number of queues in 1..8"},
        Bad{"FifoWithQueues", "Queues=4\nScheduler=fifo\n",
            "sw.dut: Queues=4: does not apply to a FIFO switch (one queue)"},
        Bad{"UntaggedOutOfRange", "Queues=4\nScheduler=sp\nUntaggedPriority=8\n",
            "sw.dut: UntaggedPriority=8: is not a priority in 0..7"}),
    [](const auto& i) { return std::string(i.param.name); });

// An option error names the flag and its quoted value instead of a file and key. Index 0 sets the
// queue count, and index 1 is the map, shown as --dut-map.
TEST(BadProfile, OptionsAndFilesAreNamedAsGiven) {
    cli::DutProfileInput opt;
    ASSERT_FALSE(opt.setOption(0, "2"));
    ASSERT_FALSE(opt.setOption(1, "0,0,0,0,1,1,2,3"));
    auto r = opt.build();
    ASSERT_TRUE(std::holds_alternative<cli::VerdictError>(r));
    EXPECT_EQ(std::get<cli::VerdictError>(r).text,
              "--dut-map '0,0,0,0,1,1,2,3': maps a priority to queue 2 but there are 2 queues");

    const std::string path = ::testing::TempDir() + "profile-bad.dut";
    // CRLF line ends are accepted: the error concerns the Strict value, and the path appears as
    // given.
    std::ofstream(path) << "Queues=4\r\nScheduler=wrr\r\nStrict=5\r\n";
    cli::DutProfileInput file;
    ASSERT_FALSE(file.read(path));
    r = file.build();
    ASSERT_TRUE(std::holds_alternative<cli::VerdictError>(r));
    EXPECT_EQ(std::get<cli::VerdictError>(r).text,
              path + ": Strict=5: is more strict queues than the 4 queues");
    std::remove(path.c_str());

    // An unknown file or name fails at read, not at build.
    auto missing = cli::DutProfileInput().read("no-such.dut");
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->text.find("no-such.dut: no such DUT profile file or name"),
              std::string::npos);
}

// The names the verdict window offers, and the path the window and the test panel judge by.
TEST(DutProfile, EveryOfferedNameIsItsOwnProfile) {
    // The first name must be "default". Each name must describe distinct queues, so the set's size
    // equals the name count and no two names alias.
    const std::vector<std::string> names = cli::DutProfileNames();
    EXPECT_EQ(names.front(), "default");
    std::set<std::string> described;
    for (const std::string& name : names) {
        EXPECT_TRUE(cli::IsDutProfileName(name)) << name;
        const auto opts = cli::VerdictOptionsForProfile(name);
        ASSERT_TRUE(std::holds_alternative<cli::VerdictOptions>(opts)) << name;
        described.insert(proto::DescribeEgressQueues(std::get<cli::VerdictOptions>(opts).dut));
    }
    EXPECT_EQ(described.size(), names.size());
    // An empty name falls back to the default queues.
    EXPECT_EQ(std::get<cli::VerdictOptions>(cli::VerdictOptionsForProfile("")).dut,
              proto::DefaultEgressQueues());

    // A file's untagged priority comes along; the tolerance asked for stays.
    const std::string path = ::testing::TempDir() + "profile-untagged.dut";
    std::ofstream(path) << "Queues=2\nScheduler=sp\nUntaggedPriority=5\n";
    cli::VerdictOptions base;
    base.tolerancePct = 2.5;
    // A file path is accepted in place of a name. Its UntaggedPriority and queues replace those in
    // base, while base's tolerancePct is kept.
    const auto fromFile = cli::VerdictOptionsForProfile(path, base);
    ASSERT_TRUE(std::holds_alternative<cli::VerdictOptions>(fromFile));
    EXPECT_EQ(std::get<cli::VerdictOptions>(fromFile).untaggedPriority, 5);
    EXPECT_EQ(std::get<cli::VerdictOptions>(fromFile).tolerancePct, 2.5);
    EXPECT_EQ(std::get<cli::VerdictOptions>(fromFile).dut.queues, 2);
    std::remove(path.c_str());

    // An unknown name is an error whose text starts with that name.
    const auto bad = cli::VerdictOptionsForProfile("9q-sp");
    ASSERT_TRUE(std::holds_alternative<cli::VerdictError>(bad));
    EXPECT_TRUE(std::get<cli::VerdictError>(bad).text.starts_with(
        "9q-sp: no such DUT profile file or name"));
}

} // namespace
