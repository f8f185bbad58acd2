// A program run as a child process with its output collected: fork and exec, which every
// sanitizer follows (Qt's process class starts children in a way ThreadSanitizer cannot).
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qx::test {

class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::string& folder = {}) {
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> argv0{program};
        argv0.insert(argv0.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argv0)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!folder.empty() && ::chdir(folder.c_str()) != 0)
                ::_exit(126);
            const int devNull = ::open("/dev/null", O_RDONLY);
            ::dup2(devNull, 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~ChildProcess() {
        if (running()) {
            ::kill(pid_, SIGKILL);
            wait(std::chrono::seconds(10));
        }
        if (out_ >= 0)
            ::close(out_);
        if (err_ >= 0)
            ::close(err_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0 && code_ == kRunning; }

    // Collects output for up to `ms`; returns whether the child still runs.
    bool pump(int ms) {
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (::poll(fds, 2, ms) > 0) {
            drain(out_, out);
            drain(err_, err);
        }
        reap(WNOHANG);
        return running();
    }

    // Waits for the end, collecting output; the exit status, or -1 (killed by a signal, or
    // still running when `limit` ran out).
    int wait(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (running() && std::chrono::steady_clock::now() < end)
            pump(100);
        drain(out_, out);
        drain(err_, err);
        return running() ? -1 : code_;
    }

    std::string out, err;

private:
    static constexpr int kRunning = -2;

    void drain(int fd, std::string& to) {
        char buf[4096];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0)
                return;
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                return;
            to.append(buf, static_cast<size_t>(n));
        }
    }
    void reap(int flags) {
        int status = 0;
        if (pid_ > 0 && code_ == kRunning && ::waitpid(pid_, &status, flags) == pid_)
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    int code_ = kRunning;
};

} // namespace qx::test
