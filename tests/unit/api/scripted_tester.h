// A scripted tester in place of the wire for the link's unit tests: the library opens it through
// the same adapter seam as the capture, and its receive thread delivers the tester's answers.
#pragma once

#include "api/library.h"
#include "api/proto/bytes.h"
#include "api/proto/frame.h"
#include "api/transport.h"
#include "manual_link_clock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace qx::test {

class ScriptedTester {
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

    bool send(const uint8_t* f, size_t len) {
        std::lock_guard<std::mutex> l(m_);
        if (failSends)
            return false;
        sent.emplace_back(f, f + len);
        const uint16_t code = proto::FrameReader(f, len).be16(14);
        if (auto reply = answer(code)) {
            auto r = proto::commandFrame(*reply);
            if ((*reply & 0xFEFF) == 0x6024) {
                proto::putBe16(r.data(), 16, phy[(*reply >> 8) & 1][f[16] & 31]);
                r[19] = f[16];
            }
            queue_.emplace_back(r.begin(), r.end());
        }
        cv_.notify_all();
        return true;
    }
    // A frame the tester sends by itself, delivered by the link's receive thread.
    void deliver(std::vector<uint8_t> frame) {
        std::lock_guard<std::mutex> l(m_);
        queue_.push_back(std::move(frame));
        cv_.notify_all();
    }
    void deliver(uint16_t code) {
        const auto f = proto::commandFrame(code);
        deliver(std::vector<uint8_t>(f.begin(), f.end()));
    }
    // The adapter goes away: the receive loop ends as the capture's does.
    void loseAdapter() {
        std::lock_guard<std::mutex> l(m_);
        lost_ = true;
        cv_.notify_all();
    }
    size_t sentCount() {
        std::lock_guard<std::mutex> l(m_);
        return sent.size();
    }
    void clearSent() {
        std::lock_guard<std::mutex> l(m_);
        sent.clear();
    }
    // Nothing is on its way to the link: no frame queued, none being delivered.
    bool quiet() {
        std::lock_guard<std::mutex> l(m_);
        return queue_.empty() && !delivering_ && !lost_;
    }

    // The transport side, one per open.
    bool receive(api::FrameSink& sink, const bool& stop) {
        std::unique_lock<std::mutex> l(m_);
        for (;;) {
            cv_.wait(l, [&] { return stop || lost_ || !queue_.empty(); });
            if (stop)
                return true;
            if (lost_) {
                lost_ = false; // a reconnect finds the adapter again
                return false;
            }
            const auto f = std::move(queue_.front());
            queue_.pop_front();
            delivering_ = true;
            l.unlock();
            sink.frameArrived(f.data(), f.size(), f.size(), 0, 0);
            l.lock();
            delivering_ = false;
        }
    }
    void stop(bool& flag) {
        std::lock_guard<std::mutex> l(m_);
        flag = true;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::vector<uint8_t>> queue_;
    bool lost_ = false;
    bool delivering_ = false;
};

// The library of the test program over one scripted tester (none: no adapter at all). The
// previous library is destroyed first, so each test starts from load state.
api::Library& freshLibrary(ScriptedTester* tester,
                           const api::LinkClock& clock = api::systemLinkClock());
void dropLibrary();
// Runs inside every open of the scripted adapter, on whatever thread opens it.
void setOpenHook(std::function<void()> hook);
// Makes every open of the scripted adapter fail with this reason (empty: opens work again).
void setOpenError(std::string why);

// A library detected and connected to the fixture's tester, its connect frame forgotten; its
// link runs on a manual clock that starts 20 ms into a calendar second.
class ScriptedLink : public ::testing::Test {
protected:
    ScriptedTester tester;
    ManualLinkClock clock{
        std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)) +
            std::chrono::milliseconds(20),
        [this] { return tester.quiet(); }};
    api::Library* lib = nullptr;
    void SetUp() override {
        lib = &freshLibrary(&tester, clock);
        char desc[1024];
        ASSERT_EQ(Torvo_SYS_DetectTorvoDevice(desc), 1);
        // Unanswered, so no late acknowledgement of it can end a test's first wait.
        const auto answer = std::move(tester.answer);
        tester.answer = [](uint16_t) { return std::nullopt; };
        ASSERT_EQ(Torvo_SYS_ConnectToTorvoDevice(), 1);
        tester.answer = answer;
        tester.clearSent();
    }
    void TearDown() override { dropLibrary(); }
};

} // namespace qx::test
