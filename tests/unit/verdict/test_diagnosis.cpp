// The diagnosis on rates recorded from the emulator's switch (the shipped example at 75 %,
// five-second runs): it names the profile that was run, and says so when nothing fits.
#include "core/verdict/dut_diagnosis.h"
#include "support/stream_configs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qx;

namespace {

// Media left at the configuration's default, as the recorded runs had them.
app::TestConfig example75() {
    return test::StreamsConfig(test::EightStreams(), 15, 0, 0);
}

struct Recorded {
    const char* name;
    std::vector<double> rx;
    const char* start; // of the diagnosis
    const char* names; // the profile that ran: the best fit or one that fits as well
    bool fits;
};

class DiagnosisOfRecordedRates : public ::testing::TestWithParam<Recorded> {};

TEST_P(DiagnosisOfRecordedRates, NamesTheProfileThatRan) {
    const app::TestConfig cfg = example75();
    const cli::VerdictOptions opts; // judged under the default profile: these FAIL there
    const auto e = std::get<cli::QosExpectation>(cli::ExpectQos(cfg, opts));
    const cli::QosVerdict v = cli::JudgeMeans(e, std::vector<double>(8, 12.5), GetParam().rx, opts);
    EXPECT_FALSE(v.honoured);
    const cli::Diagnosis d = cli::Diagnose(cfg, v);
    EXPECT_EQ(d.fits, GetParam().fits);
    EXPECT_TRUE(d.text.starts_with(GetParam().start)) << d.text;
    EXPECT_NE(d.text.find(GetParam().names), std::string::npos) << d.text;
    EXPECT_LE(d.maxDeviationPct, d.fits ? 1.0 : 100.0);
    EXPECT_EQ(d.candidates, cli::DiagnosisCandidates().size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DiagnosisOfRecordedRates,
    ::testing::Values(
        Recorded{"FourQueuesStrict",
                 {12.5, 0.12, 0.1, 12.5, 12.5, 12.5, 12.5, 12.5},
                 "behaves like 4 queues, standard map, strict priority (max deviation",
                 "",
                 true},
        Recorded{"FourQueuesWrr1248",
                 {8.42, 6.77, 1.64, 8.39, 12.5, 12.5, 12.5, 12.5},
                 // Queues 2 and 3 get all they offer, so 1:2:3:4 shares the same.
                 "behaves like 4 queues, standard map, WRR 1:2:",
                 "WRR 1:2:4:8",
                 true},
        // CoS 7 starved while CoS 0 gets its all: no switch in the set does that.
        Recorded{"NothingLikeIt",
                 {12.5, 12.5, 12.5, 12.5, 12.5, 12.5, 0, 0},
                 "no candidate profile fits; the closest is",
                 "",
                 false}),
    [](const auto& i) { return std::string(i.param.name); });

} // namespace
