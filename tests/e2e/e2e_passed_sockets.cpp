// The library as an ordinary user's program runs it: no capability, a member of the group that
// may run the capture helper, which is a copy of the build's helper given CAP_NET_RAW. Detection,
// connection, a command round trip and a short traffic run with capture on go through the
// sockets the helper passes; a user outside the group is told how to get the right.
//
// The user's side runs in a child forked before the emulator starts (while this process has one
// thread), which gives up root and reports what went wrong on a pipe.
#include "api/library.h"
#include "bench/api/line_rate_flood.h"
#include "e2e_env.h"
#include "platform/capture_helper.h"

#include <grp.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qx;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kUser = 65534; // nobody: no home, no rights
constexpr gid_t kUserGroup = 65534;
constexpr gid_t kCaptureGroup = 4242;  // the helper's group for this test
constexpr double kFloodSeconds = 0.15; // fits the ring whole however late the reader runs

// A copy of the build's helper as the package installs it: root's, run by root and the group,
// CAP_NET_RAW permitted and effective (written as setcap writes it).
class InstalledHelper {
public:
    InstalledHelper() {
        char tmpl[] = "/tmp/qx-helper-XXXXXX";
        if (mkdtemp(tmpl) == nullptr)
            return;
        dir_ = tmpl;
        path_ = dir_ + "/qx250vt-capture-helper";
        std::error_code ec;
        fs::copy_file(QX_CAPTURE_HELPER_BUILT, path_, ec);
        vfs_cap_data caps{};
        caps.magic_etc = VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE;
        caps.data[0].permitted = 1u << CAP_NET_RAW;
        ok_ = !ec && chmod(dir_.c_str(), 0755) == 0 &&
              chown(path_.c_str(), 0, kCaptureGroup) == 0 && chmod(path_.c_str(), 0750) == 0 &&
              setxattr(path_.c_str(), "security.capability", &caps, sizeof caps, 0) == 0;
    }
    ~InstalledHelper() {
        std::error_code ec;
        if (!dir_.empty())
            fs::remove_all(dir_, ec);
    }
    bool ok() const { return ok_; }
    const std::string& path() const { return path_; }

private:
    std::string dir_, path_;
    bool ok_ = false;
};

// What the user's side found wrong, one line each.
std::ostringstream gFailures;
#define USER_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond))                                                                               \
            gFailures << __LINE__ << ": " #cond "\n";                                              \
    } while (0)

std::string gMessages;
void recordMessage(const char* text, const char* caption) {
    gMessages += std::string(caption) + ": " + text + "\n";
}

std::atomic<uint64_t> gForeign{0};
std::atomic<bool> gCounters1{false}, gCounters2{false};
void onReport(const uint8_t* f, uint32_t len, uint32_t, uint32_t) {
    if (len < 16)
        return;
    if (!(f[12] == 0xFF && (f[13] == 0xAC || f[13] == 0xAD)))
        gForeign.fetch_add(1, std::memory_order_relaxed);
    else if (f[14] == 0x20 && f[15] == 0x10)
        gCounters1 = true;
    else if (f[14] == 0x21 && f[15] == 0x10)
        gCounters2 = true;
}

template <typename Pred> bool eventually(Pred pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool readLine(int fd, std::string& line) {
    line.clear();
    char c;
    while (read(fd, &c, 1) == 1) {
        if (c == '\n')
            return true;
        line += c;
    }
    return false;
}

void say(int fd, const std::string& line) {
    const std::string l = line + "\n";
    if (write(fd, l.data(), l.size()) != static_cast<ssize_t>(l.size()))
        _exit(3);
}

// The user's side: `toUser` brings "go" when the tester is there and "flooded N" after the flood;
// `fromUser` takes "capturing" before the flood and the failures, a line each, at the end.
[[noreturn]] void userSide(bool inGroup, const std::string& helper, int toUser, int fromUser) {
    const gid_t groups[1] = {kCaptureGroup};
    if (setgroups(inGroup ? 1 : 0, groups) != 0 || setresgid(kUserGroup, kUserGroup, kUserGroup) ||
        setresuid(kUser, kUser, kUser) != 0)
        _exit(4);
    setenv(platform::kCaptureHelperVariable, helper.c_str(), 1);
    std::string line;
    if (!readLine(toUser, line) || line != "go")
        _exit(5);
    std::ifstream status("/proc/self/status");
    while (std::getline(status, line))
        if (line.rfind("CapEff:", 0) == 0)
            USER_CHECK(std::stoull(line.substr(7), nullptr, 16) == 0);

    Torvo_SYS_SetMessageBox(recordMessage);
    char desc[1024];
    USER_CHECK(Torvo_SYS_DetectTorvoDevice(desc) == 1);
    if (!inGroup) {
        // Refused, and told how to get the right.
        USER_CHECK(Torvo_SYS_ConnectToTorvoDevice() == 0);
        USER_CHECK(gMessages.find("not allowed to run the capture helper") != std::string::npos);
        USER_CHECK(gMessages.find(platform::kCaptureGroup) != std::string::npos);
    } else if (Torvo_SYS_ConnectToTorvoDevice() != 1) {
        gFailures << "no connection: " << gMessages;
    } else {
        Torvo_SYS_Init(onReport);
        USER_CHECK(Torvo_SYS_ChangeToPGMode() == 1);
        USER_CHECK(Torvo_LC_ClearCounterStatistics(2) == 1);
        // Traffic with counter reports from both ports, and a flood of foreign frames captured.
        USER_CHECK(Torvo_LC_StartCounterStatistics(1) == 1);
        USER_CHECK(Torvo_LC_StartCounterStatistics(2) == 1);
        USER_CHECK(Torvo_LC_StartRxCapture(1) == 1);
        say(fromUser, "capturing");
        uint64_t flooded = 0;
        if (readLine(toUser, line) && std::sscanf(line.c_str(), "flooded %lu", &flooded) == 1) {
            USER_CHECK(flooded > 0);
            USER_CHECK(eventually([&] { return gForeign.load() >= flooded; }));
            USER_CHECK(gForeign.load() == flooded);
        } else {
            gFailures << "no flood\n";
        }
        USER_CHECK(eventually([] { return gCounters1 && gCounters2; }));
        uint64_t seen = 0, dropped = 0;
        USER_CHECK(api::library().link.captureStats(seen, dropped));
        USER_CHECK(seen >= flooded && dropped == 0);
        USER_CHECK(Torvo_LC_StopRxCapture(1) == 1);
        USER_CHECK(Torvo_LC_StopCounterStatistics(1) == 1);
        USER_CHECK(Torvo_LC_StopCounterStatistics(2) == 1);
        Torvo_SYS_Init(nullptr);
    }
    const std::string failures = gFailures.str();
    if (write(fromUser, failures.data(), failures.size()) != static_cast<ssize_t>(failures.size()))
        _exit(3);
    _exit(0);
}

class PassedSockets : public ::testing::TestWithParam<bool> {};

TEST_P(PassedSockets, AnOrdinaryUsersLibraryThroughTheHelper) {
    const bool inGroup = GetParam();
    InstalledHelper helper;
    ASSERT_TRUE(helper.ok()) << "cannot install a copy of the helper with its capability";
    int toUser[2], fromUser[2];
    ASSERT_EQ(pipe(toUser), 0);
    ASSERT_EQ(pipe(fromUser), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(toUser[1]);
        close(fromUser[0]);
        userSide(inGroup, helper.path(), toUser[0], fromUser[1]);
    }
    close(toUser[0]);
    close(fromUser[1]);
    auto emu = e2e::startEmulator();
    say(toUser[1], emu ? "go" : "no tester");
    std::string line, failures;
    while (readLine(fromUser[0], line)) {
        if (emu && line == "capturing") {
            const bench::FloodResult flood = bench::floodForeign(*emu, kFloodSeconds);
            say(toUser[1], "flooded " + std::to_string(flood.sent - flood.failed));
        } else {
            failures += line + "\n";
        }
    }
    close(toUser[1]);
    close(fromUser[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(failures, "");
}

INSTANTIATE_TEST_SUITE_P(User, PassedSockets, ::testing::Values(true, false), [](const auto& info) {
    return std::string(info.param ? "InTheGroup" : "OutsideTheGroup");
});

} // namespace
