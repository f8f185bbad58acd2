// The production transport: a live capture for receiving, read by the receive thread alone, and a
// packet socket of its own for sending, so no capture handle is ever shared between threads; and
// the host's adapters, opened by the capture library or, without the right, by the helper.
#include "api/capture_rights.h"
#include "api/polling_transport.h"
#include "api/ring_transport.h"
#include "api/transport.h"

#include "platform/adapter_info.h"

#include <linux/if_packet.h>
#include <net/if.h>
#include <pcap/pcap.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qx::api {

namespace {

constexpr int kReadTimeoutMs = 150;

class PcapTransport final : public PollingTransport {
public:
    PcapTransport(pcap_t* capture, int sendFd)
        : PollingTransport(pcap_get_selectable_fd(capture), sendFd), capture_(capture) {}
    ~PcapTransport() override { pcap_close(capture_); }

private:
    static void onPacket(unsigned char* user, const pcap_pkthdr* h, const unsigned char* bytes) {
        reinterpret_cast<FrameSink*>(user)->frameArrived(bytes, h->caplen, h->len,
                                                         static_cast<uint32_t>(h->ts.tv_sec),
                                                         static_cast<uint32_t>(h->ts.tv_usec));
    }

    int drain(FrameSink& sink) override {
        const int n = pcap_dispatch(capture_, -1, &PcapTransport::onPacket,
                                    reinterpret_cast<unsigned char*>(&sink));
        // An error here is the adapter going away or down (the handle reports the loss once and
        // stays dead): the link is lost.
        return n == PCAP_ERROR ? -1 : n;
    }

    bool readStats(uint64_t& received, uint64_t& dropped) override {
        pcap_stat st{};
        if (pcap_stats(capture_, &st) != 0)
            return false;
        received = st.ps_recv;
        dropped = st.ps_drop;
        return true;
    }

    pcap_t* capture_;
};

// The capture library's live capture; null with its reason in why, and with status its error code.
pcap_t* openCapture(const std::string& name, int& status, std::string& why) {
    char err[PCAP_ERRBUF_SIZE];
    pcap_t* p = pcap_create(name.c_str(), err);
    if (p == nullptr) {
        status = PCAP_ERROR;
        why = err;
        return nullptr;
    }
    pcap_set_snaplen(p, kSnapLen);
    pcap_set_promisc(p, 1);
    pcap_set_timeout(p, kReadTimeoutMs);
    pcap_set_immediate_mode(p, 1);
    pcap_set_buffer_size(p, kRingBytes);
    status = pcap_activate(p);
    // Our own frames are never echoed back to the receive thread.
    if (status < 0 || pcap_setdirection(p, PCAP_D_IN) != 0 || pcap_setnonblock(p, 1, err) != 0 ||
        pcap_get_selectable_fd(p) < 0) {
        status = std::min(status, 0);
        why = pcap_geterr(p);
        pcap_close(p);
        return nullptr;
    }
    // Frames sent by the sending socket would otherwise be looped back to the capture socket,
    // waking the receive thread for each command only to be dropped by the direction filter.
    const int one = 1;
    setsockopt(pcap_fileno(p), SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one);
    return p;
}

// A packet socket that only sends (protocol 0: it receives nothing), bound to the adapter; -1
// with errno set when it cannot be made.
int openSendSocket(const std::string& name) {
    const unsigned index = if_nametoindex(name.c_str());
    if (index == 0)
        return -1;
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_ll addr{};
    addr.sll_family = AF_PACKET;
    addr.sll_ifindex = static_cast<int>(index);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

class CaptureAdapters final : public Adapters {
public:
    bool list(std::vector<AdapterEntry>& out) override {
        pcap_if_t* all = nullptr;
        char err[PCAP_ERRBUF_SIZE];
        if (pcap_findalldevs(&all, err) != 0)
            return false;
        out.clear();
        for (pcap_if_t* d = all; d != nullptr; d = d->next) {
            AdapterEntry e;
            e.name = d->name != nullptr ? d->name : "";
            e.description = platform::adapterDescription(e.name, d->description);
            out.push_back(std::move(e));
        }
        pcap_freealldevs(all);
        return true;
    }

    // As root, or with the capability, the capture library opens the adapter itself. Without
    // the right, the capture helper opens its sockets for us and we capture on them.
    std::unique_ptr<Transport> open(const std::string& name, std::string& why) override {
        int status = 0;
        pcap_t* capture = openCapture(name, status, why);
        bool denied = status == PCAP_ERROR_PERM_DENIED;
        if (capture != nullptr) {
            const int sendFd = openSendSocket(name);
            if (sendFd >= 0) {
                auto t = std::make_unique<PcapTransport>(capture, sendFd);
                if (t->usable())
                    return t;
                why = "cannot make the receive thread's wake event";
                return nullptr;
            }
            denied = errno == EPERM || errno == EACCES;
            why = std::string("cannot open a packet socket: ") + std::strerror(errno);
            pcap_close(capture);
        }
        if (!denied)
            return nullptr;
        HelperSockets sockets;
        if (!RequestAdapterSockets(name, sockets, why))
            return nullptr;
        return openRingTransport(sockets.capture, sockets.send, why);
    }
};

} // namespace

Adapters& captureAdapters() {
    static CaptureAdapters adapters;
    return adapters;
}

} // namespace qx::api
