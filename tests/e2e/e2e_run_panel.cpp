// A QoS test run from the test panel against the emulator's strict-priority DUT: the report has
// TestTime + 1 rows, the four highest classes get through at their full rate and the lowest
// three are dropped; the panel's picture is taken mid-run.
#include "e2e_env.h"

#include <cstdio>
#include <filesystem>
#include <regex>

using namespace qx;

TEST(RunPanel, StrictPriorityRunFromThePanel) {
    auto emulator = e2e::startEmulator();
    ASSERT_TRUE(emulator);
    char pattern[] = "/tmp/qxrunpanel-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::string dir = pattern;
    const std::string picture = dir + "/panel.png";
    const std::string out =
        e2e::runDriver(QX_RUN_PANEL_DRIVER, dir, {dir, "8", picture, "3"}).output;
    SCOPED_TRACE(out);
    EXPECT_NE(out.find("rows: 9\n"), std::string::npos);
    EXPECT_NE(out.find("shot: " + picture), std::string::npos);
    EXPECT_GT(std::filesystem::file_size(picture), 10000u);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("report: (\\S+/Log/\\d{6}(-\\d+)?\\.csv)")));
    EXPECT_TRUE(std::filesystem::exists(m[1].str()));
    const std::regex line("stream (\\d) cos \\d tx (\\d+) rx (\\d+)");
    int streams = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
         ++it, ++streams) {
        const int n = std::stoi((*it)[1]);
        const double tx = std::stod((*it)[2]), rx = std::stod((*it)[3]);
        SCOPED_TRACE(n);
        EXPECT_NEAR(tx, 100000000.0 / 704 / 8, 300);
        if (n >= 5) {
            EXPECT_NEAR(rx, tx, tx * 0.05);
        } else if (n <= 3) {
            EXPECT_LT(rx, tx * 0.05);
        }
    }
    EXPECT_EQ(streams, 8);
    std::filesystem::remove_all(dir);
}
