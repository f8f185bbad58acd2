// Shared set-up of the library's end-to-end tests: an emulator on a TAP interface inside the
// private network namespace the test runs in, and a recording report callback.
#pragma once

#include "api/qx250vtapi.h"
#include "emulator/emulator.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qx::e2e {

struct Report {
    std::vector<uint8_t> frame;
    uint32_t seconds = 0;
    uint32_t micros = 0;
    std::thread::id thread;
    uint16_t code() const { return frame.size() >= 16 ? (frame[14] << 8) | frame[15] : 0; }
    uint16_t etherType() const { return frame.size() >= 14 ? (frame[12] << 8) | frame[13] : 0; }
};

// Everything the library hands to the callback, in order.
class Reports {
public:
    static Reports& instance() {
        static Reports r;
        return r;
    }
    static void callback(const uint8_t* f, uint32_t len, uint32_t s, uint32_t us) {
        auto& r = instance();
        std::lock_guard<std::mutex> l(r.m_);
        r.list_.push_back({std::vector<uint8_t>(f, f + len), s, us, std::this_thread::get_id()});
        r.cv_.notify_all();
    }
    void clear() {
        std::lock_guard<std::mutex> l(m_);
        list_.clear();
    }
    std::vector<Report> all() {
        std::lock_guard<std::mutex> l(m_);
        return list_;
    }
    // Waits until a report matching pred arrived; returns it.
    template <typename Pred>
    std::optional<Report> waitFor(Pred pred,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
        std::unique_lock<std::mutex> l(m_);
        std::optional<Report> found;
        cv_.wait_for(l, timeout, [&] {
            for (const auto& r : list_)
                if (pred(r)) {
                    found = r;
                    return true;
                }
            return false;
        });
        return found;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Report> list_;
};

inline std::unique_ptr<emu::Emulator> startEmulator(emu::Options opts = {}) {
    auto e = std::make_unique<emu::Emulator>(opts);
    std::string err;
    if (!e->start(&err)) {
        ADD_FAILURE() << "emulator: " << err;
        return nullptr;
    }
    return e;
}

// CPU time this process has used so far, in seconds.
inline double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct DriverRun {
    int status = -1; // exit status, or 1000 + the signal that ended it
    std::string output;
};

// Runs a program driver in dir with the offscreen platform, with args after its name, and
// collects what it prints; ctest's time-out ends a driver that hangs.
inline DriverRun runDriver(const char* program, const std::string& dir,
                           const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0)
        return {};
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execv(program, argv.data());
        _exit(127);
    }
    close(out[1]);
    DriverRun r;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        r.output.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return r;
}

inline void sh(const std::string& cmd) {
    const int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
    ASSERT_EQ(rc, 0) << cmd;
}

} // namespace qx::e2e
