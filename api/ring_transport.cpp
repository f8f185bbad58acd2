// The receive ring on a passed capture socket (TPACKET_V2, as the capture library uses for an
// immediate-mode capture: every frame wakes the reader at once, where the block-based V3 would
// hold frames until a block fills or times out). The capture library cannot adopt a descriptor
// it did not open, so the ring is set up here, the way it would set it up.
#include "api/ring_transport.h"

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qx::api {

namespace {

// Room in front of each frame for the VLAN tag the kernel took out of it.
constexpr unsigned kVlanTagLen = 4;

std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

class RingTransport final : public PollingTransport {
public:
    RingTransport(int captureFd, int sendFd)
        : PollingTransport(captureFd, sendFd), captureFd_(captureFd) {}
    ~RingTransport() override {
        if (ring_ != nullptr)
            munmap(ring_, ringLen_);
        close(captureFd_);
    }

    bool setUp(size_t ringBytes, std::string& why);

private:
    int drain(FrameSink& sink) override;
    bool readStats(uint64_t& received, uint64_t& dropped) override;
    void deliver(tpacket2_hdr* h, uint32_t status, FrameSink& sink);

    tpacket2_hdr* frame(size_t i) const {
        return reinterpret_cast<tpacket2_hdr*>(ring_ + (i / perBlock_) * blockSize_ +
                                               (i % perBlock_) * frameSize_);
    }

    const int captureFd_;
    uint8_t* ring_ = nullptr;
    size_t ringLen_ = 0;
    size_t blockSize_ = 0, frameSize_ = 0, perBlock_ = 1, frameCount_ = 0;
    size_t next_ = 0; // the receive thread's place in the ring
    // The kernel's counters start afresh at each read: their sums since the open.
    uint64_t received_ = 0, dropped_ = 0;
};

bool RingTransport::setUp(size_t ringBytes, std::string& why) {
    int type = 0;
    socklen_t typeLen = sizeof type;
    sockaddr_ll bound{};
    socklen_t boundLen = sizeof bound;
    // Only a raw packet socket bound to one adapter: anything else would capture other traffic
    // than the tester's, or none.
    if (getsockopt(captureFd_, SOL_SOCKET, SO_TYPE, &type, &typeLen) != 0 || type != SOCK_RAW ||
        getsockname(captureFd_, reinterpret_cast<sockaddr*>(&bound), &boundLen) != 0 ||
        bound.sll_family != AF_PACKET || bound.sll_ifindex <= 0 ||
        bound.sll_protocol != htons(ETH_P_ALL)) {
        why = "the capture socket is not a packet socket bound to one adapter";
        return false;
    }
    const int version = TPACKET_V2;
    const unsigned reserve = kVlanTagLen;
    if (setsockopt(captureFd_, SOL_PACKET, PACKET_VERSION, &version, sizeof version) != 0 ||
        setsockopt(captureFd_, SOL_PACKET, PACKET_RESERVE, &reserve, sizeof reserve) != 0) {
        why = systemError("cannot set up the capture ring");
        return false;
    }
    // A slot holds the header, the address, the reserve and a whole snapshot; the frame itself
    // starts where the kernel puts an Ethernet header.
    const size_t macOffset = TPACKET_ALIGN(TPACKET2_HDRLEN + 16) + kVlanTagLen - ETH_HLEN;
    frameSize_ = TPACKET_ALIGN(macOffset + kSnapLen);
    // Blocks of whole pages, large enough that at most a sixteenth of each is left unused.
    blockSize_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    while (blockSize_ < frameSize_ || (blockSize_ % frameSize_) * 16 > blockSize_)
        blockSize_ *= 2;
    perBlock_ = blockSize_ / frameSize_;
    const size_t wanted = std::max<size_t>((ringBytes + frameSize_ - 1) / frameSize_, 1);
    const size_t blocks = (wanted + perBlock_ - 1) / perBlock_;
    frameCount_ = blocks * perBlock_;
    tpacket_req req{};
    req.tp_block_size = static_cast<unsigned>(blockSize_);
    req.tp_block_nr = static_cast<unsigned>(blocks);
    req.tp_frame_size = static_cast<unsigned>(frameSize_);
    req.tp_frame_nr = static_cast<unsigned>(frameCount_);
    if (setsockopt(captureFd_, SOL_PACKET, PACKET_RX_RING, &req, sizeof req) != 0) {
        why = systemError("cannot make the capture ring");
        return false;
    }
    ringLen_ = blockSize_ * blocks;
    void* map = mmap(nullptr, ringLen_, PROT_READ | PROT_WRITE, MAP_SHARED, captureFd_, 0);
    if (map == MAP_FAILED) {
        why = systemError("cannot map the capture ring");
        return false;
    }
    ring_ = static_cast<uint8_t*>(map);
    // Every frame on the wire, not only the ones addressed to the adapter.
    packet_mreq promisc{};
    promisc.mr_ifindex = bound.sll_ifindex;
    promisc.mr_type = PACKET_MR_PROMISC;
    if (setsockopt(captureFd_, SOL_PACKET, PACKET_ADD_MEMBERSHIP, &promisc, sizeof promisc) != 0) {
        why = systemError("cannot make the adapter promiscuous");
        return false;
    }
    // Frames sent by the sending socket would otherwise be looped back to the ring, waking the
    // receive thread for each command; older kernels lack the option, and deliver() drops them.
    const int one = 1;
    setsockopt(captureFd_, SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one);
    // What the socket counted before it had a ring is not ours to report.
    tpacket_stats st{};
    socklen_t len = sizeof st;
    getsockopt(captureFd_, SOL_PACKET, PACKET_STATISTICS, &st, &len);
    return true;
}

int RingTransport::drain(FrameSink& sink) {
    // At most one lap, so that a flood does not keep a stop or a statistics request waiting.
    int taken = 0;
    for (size_t i = 0; i < frameCount_; ++i) {
        tpacket2_hdr* h = frame(next_);
        const uint32_t status = __atomic_load_n(&h->tp_status, __ATOMIC_ACQUIRE);
        if ((status & TP_STATUS_USER) == 0)
            break;
        deliver(h, status, sink);
        __atomic_store_n(&h->tp_status, TP_STATUS_KERNEL, __ATOMIC_RELEASE);
        next_ = next_ + 1 == frameCount_ ? 0 : next_ + 1;
        ++taken;
    }
    return taken;
}

void RingTransport::deliver(tpacket2_hdr* h, uint32_t status, FrameSink& sink) {
    const auto* from = reinterpret_cast<const sockaddr_ll*>(reinterpret_cast<uint8_t*>(h) +
                                                            TPACKET_ALIGN(sizeof(tpacket2_hdr)));
    // Our own frames are never echoed back to the receive thread.
    if (from->sll_pkttype == PACKET_OUTGOING)
        return;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(h) + h->tp_mac;
    size_t caplen = h->tp_snaplen;
    size_t wirelen = h->tp_len;
    // The kernel hands a tagged frame over without its tag: put it back where it was on the
    // wire, in the room reserved in front of the frame.
    if (((status & TP_STATUS_VLAN_VALID) != 0 || h->tp_vlan_tci != 0) && caplen >= 2 * ETH_ALEN) {
        bytes -= kVlanTagLen;
        std::memmove(bytes, bytes + kVlanTagLen, 2 * ETH_ALEN);
        const uint16_t tpid =
            (status & TP_STATUS_VLAN_TPID_VALID) != 0 ? h->tp_vlan_tpid : ETH_P_8021Q;
        bytes[12] = static_cast<uint8_t>(tpid >> 8);
        bytes[13] = static_cast<uint8_t>(tpid);
        bytes[14] = static_cast<uint8_t>(h->tp_vlan_tci >> 8);
        bytes[15] = static_cast<uint8_t>(h->tp_vlan_tci);
        caplen += kVlanTagLen;
        wirelen += kVlanTagLen;
    }
    sink.frameArrived(bytes, std::min<size_t>(caplen, kSnapLen), wirelen, h->tp_sec,
                      h->tp_nsec / 1000);
}

bool RingTransport::readStats(uint64_t& received, uint64_t& dropped) {
    tpacket_stats st{};
    socklen_t len = sizeof st;
    if (getsockopt(captureFd_, SOL_PACKET, PACKET_STATISTICS, &st, &len) != 0)
        return false;
    // As the capture library counts: received includes the dropped ones.
    received_ += st.tp_packets;
    dropped_ += st.tp_drops;
    received = received_;
    dropped = dropped_;
    return true;
}

} // namespace

std::unique_ptr<Transport> openRingTransport(int captureFd, int sendFd, std::string& why,
                                             size_t ringBytes) {
    auto t = std::make_unique<RingTransport>(captureFd, sendFd);
    if (!t->usable()) {
        why = systemError("cannot make the receive thread's wake event");
        return nullptr;
    }
    if (!t->setUp(ringBytes, why))
        return nullptr;
    return t;
}

} // namespace qx::api
