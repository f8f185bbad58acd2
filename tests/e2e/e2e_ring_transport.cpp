// The transport on passed sockets, on sockets this test opens as the capture helper would, over a
// TAP interface of its own: frames both ways with their VLAN tags, none of our own echoed back,
// the adapter going down or away ends the receive loop, stop() wakes it, and the drop counters
// of an overrun ring add up across reads.
#include "api/ring_transport.h"
#include "emulator/frame_io.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

using namespace qx;
using namespace std::chrono_literals;

namespace {

constexpr const char* kIf = "qxring0";

struct Arrived {
    std::vector<uint8_t> bytes;
    size_t wirelen = 0;
    uint32_t seconds = 0;
};

class RecordingSink final : public api::FrameSink {
public:
    void frameArrived(const uint8_t* bytes, size_t caplen, size_t wirelen, uint32_t seconds,
                      uint32_t) override {
        std::lock_guard<std::mutex> lock(m_);
        frames_.push_back({std::vector<uint8_t>(bytes, bytes + caplen), wirelen, seconds});
        cv_.notify_all();
    }
    bool replyAwaited() const override { return false; }

    // Waits for a frame whose byte 14 (the first after the EtherType) is `mark`.
    bool waitFor(uint8_t mark) {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, 3s, [&] { return find(mark) != nullptr; });
    }
    std::optional<Arrived> get(uint8_t mark) {
        std::lock_guard<std::mutex> lock(m_);
        const Arrived* a = find(mark);
        return a != nullptr ? std::optional<Arrived>(*a) : std::nullopt;
    }

private:
    const Arrived* find(uint8_t mark) const {
        for (const auto& f : frames_)
            if (f.bytes.size() > 14 && f.bytes[14] == mark)
                return &f;
        return nullptr;
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Arrived> frames_;
};

// A 60-byte frame of a foreign EtherType, told apart by `mark`.
std::vector<uint8_t> frame(uint8_t mark) {
    std::vector<uint8_t> f = {0x02, 0, 0, 0, 0, 1, 0x02, 0, 0, 0, 0, 2, 0x88, 0xB5, mark};
    f.resize(60, 0x5A);
    return f;
}

// The two sockets as the helper opens them: capture (every protocol) and send (none), each
// bound to the adapter.
int boundSocket(unsigned ifindex, uint16_t protocol) {
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(protocol));
    sockaddr_ll addr{};
    addr.sll_family = AF_PACKET;
    addr.sll_protocol = htons(protocol);
    addr.sll_ifindex = static_cast<int>(ifindex);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

class RingTransport : public ::testing::Test {
protected:
    std::unique_ptr<emu::FrameIo> tap;
    std::unique_ptr<api::Transport> transport;
    RecordingSink sink;
    std::thread receiver;
    int receiveResult = -1; // 1: stopped, 0: the adapter was lost

    void SetUp() override {
        tap = emu::makeTapIo(kIf, "ring test");
        std::string err;
        ASSERT_TRUE(tap->open(&err)) << err;
        ASSERT_NO_FATAL_FAILURE(openTransport(api::kRingBytes));
    }
    void TearDown() override {
        if (receiver.joinable()) {
            transport->stop();
            receiver.join();
        }
    }
    void openTransport(size_t ringBytes) {
        const unsigned index = if_nametoindex(kIf);
        ASSERT_NE(index, 0u);
        std::string why;
        transport = api::openRingTransport(boundSocket(index, ETH_P_ALL), boundSocket(index, 0),
                                           why, ringBytes);
        ASSERT_TRUE(transport) << why;
    }
    void startReceiving() {
        receiver = std::thread([this] { receiveResult = transport->receive(sink) ? 1 : 0; });
    }
    void injectFromWire(const std::vector<uint8_t>& f) {
        ASSERT_TRUE(tap->send(f.data(), f.size()));
    }
    // The next frame the host sent out on the TAP.
    std::vector<uint8_t> sentOnWire() {
        uint8_t buf[2048];
        const auto end = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < end) {
            const ssize_t n = tap->receive(buf, sizeof buf);
            if (n > 0)
                return std::vector<uint8_t>(buf, buf + n);
            std::this_thread::sleep_for(1ms);
        }
        return {};
    }
};

TEST_F(RingTransport, FramesBothWaysWithoutOurOwnEchoed) {
    startReceiving();
    // In: a plain frame, whole, with the ring's time stamp.
    injectFromWire(frame(1));
    ASSERT_TRUE(sink.waitFor(1));
    const Arrived plain = *sink.get(1);
    EXPECT_EQ(plain.bytes, frame(1));
    EXPECT_EQ(plain.wirelen, 60u);
    EXPECT_NEAR(static_cast<double>(plain.seconds), static_cast<double>(std::time(nullptr)), 2.0);

    // Out: our frame reaches the wire, and the capture never hands it back.
    const auto ours = frame(4);
    ASSERT_TRUE(transport->send(ours.data(), ours.size()));
    EXPECT_EQ(sentOnWire(), ours);
    injectFromWire(frame(5));
    ASSERT_TRUE(sink.waitFor(5));
    EXPECT_FALSE(sink.get(4));
}

TEST_F(RingTransport, TaggedFrameKeepsItsTag) {
    startReceiving();
    std::vector<uint8_t> tagged = frame(0x88);
    const uint8_t tag[4] = {0x81, 0x00, 0xA0, 0x05}; // priority 5, VLAN 5
    tagged.insert(tagged.begin() + 12, tag, tag + 4);
    injectFromWire(tagged);
    // Untagged, the frame would show its own EtherType's first byte at 14.
    ASSERT_TRUE(sink.waitFor(0xA0));
    const Arrived a = *sink.get(0xA0);
    EXPECT_EQ(a.bytes, tagged);
    EXPECT_EQ(a.wirelen, tagged.size());
}

TEST_F(RingTransport, StopEndsAnIdleReceiveAsStopped) {
    startReceiving();
    std::this_thread::sleep_for(50ms); // asleep in poll by now
    transport->stop();
    receiver.join();
    EXPECT_EQ(receiveResult, 1);
}

struct Loss {
    const char* name;
    void (*lose)(std::unique_ptr<emu::FrameIo>& tap);
};

class RingAdapterLoss : public RingTransport, public ::testing::WithParamInterface<Loss> {};

TEST_P(RingAdapterLoss, EndsTheReceiveAsLost) {
    startReceiving();
    std::this_thread::sleep_for(50ms);
    GetParam().lose(tap);
    receiver.join();
    EXPECT_EQ(receiveResult, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RingAdapterLoss,
    ::testing::Values(Loss{"Down",
                           [](std::unique_ptr<emu::FrameIo>&) {
                               ASSERT_EQ(std::system("ip link set dev qxring0 down"), 0);
                           }},
                      Loss{"Removed", [](std::unique_ptr<emu::FrameIo>& tap) { tap.reset(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RingTransport, DropsOfAnOverrunRingAddUpAcrossReads) {
    // A ring of a few frames, not read: most of a burst is dropped, and each statistics read
    // adds the kernel's counts (which start afresh at every read) to the earlier ones.
    ASSERT_NO_FATAL_FAILURE(openTransport(16 * 1024));
    uint64_t received = 0, dropped = 0;
    for (int burst = 1; burst <= 2; ++burst) {
        for (int i = 0; i < 100; ++i)
            injectFromWire(frame(static_cast<uint8_t>(i)));
        std::this_thread::sleep_for(20ms);
        uint64_t r = 0, d = 0;
        ASSERT_TRUE(transport->stats(r, d));
        EXPECT_EQ(r, 100u * static_cast<uint64_t>(burst)) << "burst " << burst;
        EXPECT_GT(d, dropped) << "burst " << burst;
        received = r, dropped = d;
    }
    // The receive thread answers the statistics while it runs, and hands over what the ring
    // kept.
    startReceiving();
    ASSERT_TRUE(sink.waitFor(0));
    uint64_t r = 0, d = 0;
    ASSERT_TRUE(transport->stats(r, d));
    EXPECT_EQ(r, received);
    EXPECT_EQ(d, dropped);
}

TEST(RingTransportSockets, RefusesASocketThatIsNotBoundToOneAdapter) {
    struct Case {
        const char* name;
        int fd;
    } cases[] = {
        {"unbound packet socket", socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL))},
        {"datagram packet socket", socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ALL))},
        {"UDP socket", socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)},
        {"no socket", -1},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(
            api::openRingTransport(c.fd, socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0), why))
            << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
}

} // namespace
