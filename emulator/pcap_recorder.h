// Writes every frame the emulator sees, in both directions, to a pcap file (Ethernet link type).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

struct pcap;
struct pcap_dumper;

namespace qx::emu {

class PcapRecorder {
public:
    PcapRecorder() = default;
    PcapRecorder(const PcapRecorder&) = delete;
    PcapRecorder& operator=(const PcapRecorder&) = delete;
    ~PcapRecorder() { close(); }

    bool open(const std::string& path, std::string* err);
    void record(const uint8_t* frame, size_t len); // any thread
    void flush();
    void close();
    bool isOpen() const { return dumper_ != nullptr; }

private:
    std::mutex mu_;
    pcap* dead_ = nullptr;
    pcap_dumper* dumper_ = nullptr;
};

} // namespace qx::emu
