// A configuration file that cannot be rewritten keeps what it held: read-only folder, full disk.
#include "core/config/cfg_file.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using namespace qx::app;
namespace fs = std::filesystem;

namespace {

TestConfig demoBlock() {
    TestConfig cfg;
    ApplyDemoDefaults(cfg);
    return cfg;
}

TestConfig otherBlock() {
    TestConfig cfg = demoBlock();
    cfg.TestTime = 42;
    cfg.VID.fill(4000);
    return cfg;
}

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int entries(const fs::path& dir) {
    return static_cast<int>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// A small tmpfs of its own, in a private mount namespace of this test process (root only).
class SmallDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root for a private tmpfs";
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            GTEST_SKIP() << "no private mount namespace here";
        ASSERT_EQ(::mount("qxcfg", dir_.path().c_str(), "tmpfs", 0, "size=64k"), 0);
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_)
            ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    TempDir dir_;
    bool mounted_ = false;
};

TEST_F(SmallDisk, FullDiskKeepsOldFile) {
    const fs::path file = dir_ / "testcfg.cfg";
    ASSERT_EQ(WriteCfgFile(file, demoBlock()), 1);
    const std::string before = contents(file);
    {
        // Fill the disk to the last block.
        std::ofstream filler(dir_ / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()))
            filler.flush();
    }
    EXPECT_EQ(WriteCfgFile(file, otherBlock()), 0);
    EXPECT_EQ(contents(file), before);
    EXPECT_EQ(entries(dir_.path()), 2); // no temporary file left behind
}

TEST_F(SmallDisk, ReadOnlyFolderKeepsOldFile) {
    const fs::path file = dir_ / "testcfg.cfg";
    ASSERT_EQ(WriteCfgFile(file, demoBlock()), 1);
    const std::string before = contents(file);
    ASSERT_EQ(::mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    EXPECT_EQ(WriteCfgFile(file, otherBlock()), 0);
    EXPECT_EQ(contents(file), before);
    EXPECT_EQ(WriteCfgFile(dir_ / "new.cfg", otherBlock()), 0);
    EXPECT_EQ(entries(dir_.path()), 1);
}

// Runs f as a user without root's rights over files: here when not root; as root in a forked
// child that gives the folder to nobody and drops root, since root writes into read-only
// folders. True when f returned true.
bool asUnprivileged(const fs::path& dir, const std::function<bool()>& f) {
    if (::geteuid() != 0)
        return f();
    const pid_t pid = ::fork();
    if (pid == 0) {
        constexpr uid_t kNobody = 65534;
        bool ok = ::chown(dir.c_str(), kNobody, kNobody) == 0;
        for (const auto& e : fs::directory_iterator(dir))
            ok = ok && ::chown(e.path().c_str(), kNobody, kNobody) == 0;
        ok = ok && ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
             ::setresuid(kNobody, kNobody, kNobody) == 0;
        ::_exit(ok && f() ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

TEST(WriteCfgReplace, ReadOnlyFolderWithoutRoot) {
    TempDir dir;
    const fs::path file = dir / "testcfg.cfg";
    ASSERT_EQ(WriteCfgFile(file, demoBlock()), 1);
    const std::string before = contents(file);
    EXPECT_TRUE(asUnprivileged(dir.path(), [&] {
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
        const bool refused = WriteCfgFile(file, otherBlock()) == 0;
        const bool kept = contents(file) == before;
        fs::permissions(dir.path(), fs::perms::owner_all);
        return refused && kept;
    })) << "the write into a read-only folder was not refused, or the old file changed";
    EXPECT_EQ(contents(file), before);
}

TEST(WriteCfgReplace, KeepsModeAndFollowsLinks) {
    TempDir dir;
    const fs::path file = dir / "testcfg.cfg";
    ASSERT_EQ(WriteCfgFile(file, demoBlock()), 1);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(WriteCfgFile(file, otherBlock()), 1);
    EXPECT_EQ(contents(file), FormatCfgText(otherBlock()));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // Saving through a link rewrites the file it names and leaves the link.
    const fs::path link = dir / "link.cfg";
    fs::create_symlink(file, link);
    ASSERT_EQ(WriteCfgFile(link, demoBlock()), 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(file), FormatCfgText(demoBlock()));
    EXPECT_EQ(entries(dir.path()), 2);
}

} // namespace
