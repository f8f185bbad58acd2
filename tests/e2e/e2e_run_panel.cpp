// A QoS test run from the test panel against the emulator's strict-priority DUT: the report has
// TestTime + 1 rows, the four highest classes get through at their full rate and the lowest
// three are dropped; the panel's picture is taken mid-run.
#include "e2e_env.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>

using namespace qx;

namespace {

std::string RunDriver(const std::string& dir, const std::string& testTime,
                      const std::string& picture) {
    int out[2];
    if (pipe(out) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(QX_RUN_PANEL_DRIVER, QX_RUN_PANEL_DRIVER, dir.c_str(), testTime.c_str(),
              picture.c_str(), "3", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string output;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        output.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return output;
}

TEST(RunPanel, StrictPriorityRunFromThePanel) {
    auto emulator = e2e::startEmulator();
    ASSERT_TRUE(emulator);
    char pattern[] = "/tmp/qxrunpanel-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::string dir = pattern;
    const std::string picture = dir + "/panel.png";
    const std::string out = RunDriver(dir, "8", picture);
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

} // namespace
