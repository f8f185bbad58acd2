// Per-port statistics record: counters of the latest counter report and the rates derived from
// them. The decoder writes every field above SampleTime; the test panel owns SampleTime and
// SampleCount.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qx::stats {

inline constexpr int kStreamCount = 8;
inline constexpr int kSampleCapacity = 3800;

struct PortStat {
    uint64_t RxPkt;
    uint64_t RxByte;
    uint64_t RxPktRate;
    uint64_t RxByteRate;
    float RxLineRateMbps;
    float RxUtilization;
    uint64_t Broadcast;
    uint64_t Multicast;
    uint64_t Unicast;
    uint64_t Pause;
    uint64_t Vlan;
    uint64_t TcpChecksumError;
    uint64_t IpChecksumError;
    uint64_t AlignmentError;
    uint64_t DribbleError;
    uint64_t CrcError;
    uint64_t ExtraCounter1;
    uint64_t ExtraCounter2;
    uint64_t BroadcastBytes;
    uint64_t MulticastBytes;
    uint64_t UnicastBytes;
    uint64_t TxPkt;
    uint64_t TxByte;
    uint64_t TxPktRate;
    uint64_t TxByteRate;
    float TxLineRateMbps;
    float TxUtilization;
    uint64_t TxStreamPkt[kStreamCount];
    uint64_t RxStreamPkt[kStreamCount];
    uint64_t RxStreamPktDelta[kStreamCount];
    uint64_t TxStreamPktRate[kStreamCount];
    uint64_t RxStreamPktRate[kStreamCount];
    uint64_t TxStreamByte[kStreamCount];
    uint64_t RxStreamByte[kStreamCount];
    uint64_t RxStreamByteRate[kStreamCount];
    uint64_t TxStreamByteRate[kStreamCount];
    uint64_t RxStreamLatencySum[kStreamCount];
    float TxStreamLineRate[kStreamCount];
    float RxStreamLineRate[kStreamCount];
    float RxStreamLatency[kStreamCount];        // ms
    int16_t RxStreamLatencyValid[kStreamCount]; // 1: RxStreamLatency comes from the latest report
    uint32_t LastTimeStamp;                     // ticks of 0.4 us
    uint32_t LastReportTime;                    // host calendar seconds; 0 = none since zeroing
    uint32_t SampleTime[kSampleCapacity];
    uint32_t SampleCount;
};

// Records are copied whole into snapshots and zeroed whole.
static_assert(std::is_trivially_copyable_v<PortStat>);
static_assert(std::is_standard_layout_v<PortStat>);

// The decoder's fields are every field before SampleTime; the test panel's follow.
inline constexpr size_t kDecoderFieldsSize = offsetof(PortStat, SampleTime);

// Copies the decoder's fields and leaves the test panel's alone.
inline void CopyDecoderFields(const PortStat& from, PortStat& to) {
    std::memcpy(static_cast<void*>(&to), &from, kDecoderFieldsSize);
}

} // namespace qx::stats
