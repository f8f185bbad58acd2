// Template records of a test run.
#include "core/execute/run_templates.h"

#include <cstring>

namespace qx::app {

namespace {

constexpr uint8_t kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr uint8_t kPauseGroup[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x01};
constexpr int kMinFrame = 60;
constexpr uint32_t kMinGap = 96;
constexpr uint32_t kHoldGap = 65535;

// The fields every template of a run shares; the rest of the record is zero.
TxPktTemplate Base(int port, int number, bool last, int length, uint32_t gap) {
    TxPktTemplate t;
    // The whole record is zeroed first, so every field not set below, including unused Data bytes,
    // is zero.
    std::memset(&t, 0, sizeof t);
    t.Port = port;
    t.TemplateNo = number;
    t.LastTemplate = last ? 1 : 0;
    t.Byte21Low = 8;
    t.Length = length;
    t.FrameGap = gap;
    t.Flags = 0xA0;
    t.HeaderValue = 16;
    t.MaskBits = 10;
    return t;
}

// IEEE 802.3 MAC Control PAUSE from the test's destination address.
TxPktTemplate Pause(const TestConfig& cfg, int port, int number, bool last, uint32_t gap,
                    uint16_t quanta) {
    TxPktTemplate t = Base(port, number, last, kMinFrame, gap);
    std::memcpy(t.Data, kPauseGroup, 6);
    std::memcpy(t.Data + 6, cfg.DA.data(), 6);
    // The last two bytes hold the quanta high byte first: 0xFFFF gives FF FF, 0 gives 00 00.
    const uint8_t control[6] = {0x88,
                                0x08,
                                0x00,
                                0x01,
                                static_cast<uint8_t>(quanta >> 8),
                                static_cast<uint8_t>(quanta & 0xFF)};
    std::memcpy(t.Data + 12, control, sizeof control);
    return t;
}

} // namespace

RunPorts PortsOf(const TestConfig& cfg) {
    // Direction 0 sends from port 1 to port 2; any other value sends from port 2 to port 1.
    return cfg.TestDirection == 0 ? RunPorts{1, 2} : RunPorts{2, 1};
}

TxPktTemplate LearningTemplate(int port, const std::array<uint8_t, kMacLength>& source) {
    TxPktTemplate t = Base(port, 1, true, kMinFrame, kMinGap);
    // Each learning template sends 100 frames of the minimum length at the minimum gap.
    t.FrameCount = 100;
    std::memcpy(t.Data, kBroadcast, 6);
    std::memcpy(t.Data + 6, source.data(), 6);
    return t;
}

std::vector<TxPktTemplate> StreamTemplates(const TestConfig& cfg, int txPort) {
    std::vector<int> enabled;
    for (int i = 0; i < kStreamCount; ++i)
        if (cfg.EnableStream[i])
            enabled.push_back(i);
    std::vector<TxPktTemplate> out;
    // Template numbers run consecutively over enabled streams only: with streams 0, 2 and 5
    // enabled, templates 1..3 get StreamId 1, 3 and 6 and only template 3 is marked last; with
    // none enabled the result is empty.
    for (size_t k = 0; k < enabled.size(); ++k) {
        const int i = enabled[k];
        TxPktTemplate t = Base(txPort, static_cast<int>(k + 1), k + 1 == enabled.size(),
                               cfg.PktLen[i], static_cast<uint32_t>(cfg.TxFrameGap[i]));
        t.TrailerEnable = 1;
        t.StreamId = i + 1;
        std::memcpy(t.TrailerTag, "xtra", 4);
        // Destination then source address, the reverse order of the learning frames' broadcast
        // destination and own source.
        std::memcpy(t.Data, cfg.DA.data(), 6);
        std::memcpy(t.Data + 6, cfg.SA.data(), 6);
        if (cfg.EnableVLAN[i]) {
            // CoS times 8192 sits above the 13 low bits: CoS 5 and VID 100 give 41060, written as
            // bytes 0xA0 0x64.
            const uint16_t tci = static_cast<uint16_t>(cfg.CoS[i] * 8192 + cfg.VID[i]);
            t.Data[12] = 0x81;
            t.Data[13] = 0x00;
            t.Data[14] = static_cast<uint8_t>(tci >> 8);
            t.Data[15] = static_cast<uint8_t>(tci & 0xFF);
        }
        out.push_back(t);
    }
    return out;
}

std::vector<TxPktTemplate> PauseTemplates(const TestConfig& cfg, int rxPort) {
    // RxUtil 0 or below gives one template at the minimum gap with quanta 0xFFFF; 20 or above
    // gives none; values between give two templates: a hold at gap 65535 with quanta 0xFFFF, then
    // quanta 0 after PauseGap.
    if (cfg.RxUtil <= 0)
        return {Pause(cfg, rxPort, 1, true, kMinGap, 0xFFFF)};
    if (cfg.RxUtil >= 20)
        return {};
    return {Pause(cfg, rxPort, 1, false, kHoldGap, 0xFFFF),
            Pause(cfg, rxPort, 2, true, static_cast<uint32_t>(cfg.PauseGap), 0)};
}

} // namespace qx::app
