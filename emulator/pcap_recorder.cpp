// pcap file recording through libpcap's dumper on a dead Ethernet handle.
#include "emulator/pcap_recorder.h"

#include <pcap/pcap.h>
#include <sys/time.h>

namespace qx::emu {

namespace {
constexpr int kSnapLen = 65535;
}

// close() takes mu_ itself and the mutex is not recursive, so any previous file is closed before
// the lock is taken here.
bool PcapRecorder::open(const std::string& path, std::string* err) {
    close();
    std::lock_guard lock(mu_);
    // A dead handle supplies the Ethernet link type and the snap length to the dumper without any
    // capture device.
    dead_ = pcap_open_dead(DLT_EN10MB, kSnapLen);
    if (!dead_) {
        if (err)
            *err = "pcap_open_dead failed";
        return false;
    }
    dumper_ = pcap_dump_open(dead_, path.c_str());
    if (!dumper_) {
        if (err)
            *err = std::string("record file: ") + pcap_geterr(dead_);
        pcap_close(dead_);
        dead_ = nullptr;
        return false;
    }
    return true;
}

void PcapRecorder::record(const uint8_t* frame, size_t len) {
    pcap_pkthdr h{};
    gettimeofday(&h.ts, nullptr);
    // caplen is clipped to kSnapLen, while len keeps the frame's real length.
    h.caplen = static_cast<bpf_u_int32>(len < kSnapLen ? len : kSnapLen);
    h.len = static_cast<bpf_u_int32>(len);
    std::lock_guard lock(mu_);
    if (dumper_)
        pcap_dump(reinterpret_cast<u_char*>(dumper_), &h, frame);
}

void PcapRecorder::flush() {
    std::lock_guard lock(mu_);
    if (dumper_)
        pcap_dump_flush(dumper_);
}

// Flushes pending records before closing the file. A later open or record finds both handles null.
void PcapRecorder::close() {
    std::lock_guard lock(mu_);
    if (dumper_) {
        pcap_dump_flush(dumper_);
        pcap_dump_close(dumper_);
        dumper_ = nullptr;
    }
    if (dead_) {
        pcap_close(dead_);
        dead_ = nullptr;
    }
}

} // namespace qx::emu
