// The library's one instance: the link to the tester and what the commands keep between calls
// (API state, mode record, per-port settings, the message hook).
#pragma once

#include "api/link.h"
#include "api/proto/mode_record.h"
#include "api/qx250vtapi.h"

#include <atomic>

namespace qx::api {

enum ApiState : int { kNotConnected = 0, kTapOrFn = 1, kPg = 2, kPl = 3 };

inline constexpr const char* kApiVersion = "1.3b002";

// What a port's commands remember so that one command can resend another's settings. Used on
// the caller's thread only.
struct PortSettings {
    FlowControlArgs flowControl{};
    StreamCounterArgs streamCounter{};
    RxCaptureConfig capture{};
    uint32_t bertPort = 0;
    uint32_t bertEnable = 0;
};

class Library {
public:
    explicit Library(Adapters& adapters, const LinkClock& clock = systemLinkClock())
        : link(adapters, clock) {}

    uint16_t detect(char* description);
    uint16_t connect();
    uint16_t init(ReportCallback callback);
    [[noreturn]] void terminate();

    int state() const { return state_.load(std::memory_order_acquire); }
    void setState(int s) { state_.store(s, std::memory_order_release); }
    proto::ModeRecord& modeRecord() { return mode_; }
    PortSettings& settings(unsigned p) { return settings_[p == 1 ? 0 : 1]; }
    bool sendModeCommand();

    void setMessageBox(MessageBoxHook hook) { messageBox_.store(hook, std::memory_order_release); }
    void showMessage(const char* text, const char* caption);

    Link link;

private:
    std::atomic<int> state_{kNotConnected};
    proto::ModeRecord mode_{};
    PortSettings settings_[2];
    std::atomic<MessageBoxHook> messageBox_{nullptr};
};

// The process's library. Defined beside the capture transport; a test program defines its own
// over scripted adapters.
Library& library();

} // namespace qx::api
