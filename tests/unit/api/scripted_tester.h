// A scripted tester in place of the wire for the link's unit tests: answers each command on a
// thread of its own, as the receive thread would deliver the reply.
#pragma once

#include "api/link.h"
#include "api/proto/bytes.h"
#include "api/proto/frame.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qx::test {

class ScriptedTester : public api::Transport {
public:
    // By default every command gets its acknowledgement and PHY reads get a reply carrying
    // the value in phy[port - 1][register].
    std::function<std::optional<uint16_t>(uint16_t code)> answer = [](uint16_t code) {
        const uint16_t kind = (code & 0xFF) == 0x24 ? 0x6000 : 0x4000;
        return std::optional<uint16_t>(static_cast<uint16_t>((code & 0x01FF) | kind));
    };
    uint16_t phy[2][32] = {};
    std::vector<std::vector<uint8_t>> sent;
    bool failSends = false;

    ScriptedTester() : worker_([this] { run(); }) {}
    ~ScriptedTester() override {
        {
            std::lock_guard<std::mutex> l(m_);
            stop_ = true;
        }
        cv_.notify_all();
        worker_.join();
    }
    bool send(const uint8_t* f, size_t len) override {
        if (failSends)
            return false;
        std::lock_guard<std::mutex> l(m_);
        sent.emplace_back(f, f + len);
        const uint16_t code = proto::FrameReader(f, len).be16(14);
        if (auto reply = answer(code))
            queue_.push_back({*reply, f[16]});
        cv_.notify_all();
        return true;
    }
    // A frame the tester sends by itself, delivered by the same thread as the replies (the link
    // has one receive thread).
    void deliver(uint16_t code) {
        std::lock_guard<std::mutex> l(m_);
        queue_.push_back({code, 0});
        cv_.notify_all();
    }
    size_t sentCount() {
        std::lock_guard<std::mutex> l(m_);
        return sent.size();
    }

private:
    void run() {
        std::unique_lock<std::mutex> l(m_);
        for (;;) {
            cv_.wait(l, [this] { return stop_ || !queue_.empty(); });
            if (stop_)
                return;
            const auto [code, reg] = queue_.front();
            queue_.pop_front();
            auto f = proto::commandFrame(code);
            if ((code & 0xFEFF) == 0x6024) {
                proto::putBe16(f.data(), 16, phy[(code >> 8) & 1][reg & 31]);
                f[19] = reg;
            }
            l.unlock();
            api::Link::instance().receiveForTest(f.data(), f.size(), 0, 0);
            l.lock();
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::pair<uint16_t, uint8_t>> queue_;
    bool stop_ = false;
    std::thread worker_;
};

} // namespace qx::test
