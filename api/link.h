// The device link: adapter detection, the live capture, the receive thread, reply slots,
// send-and-wait and delays. One instance per process (the tester is one device).
#pragma once

#include "api/proto/dispatch.h"
#include "api/proto/mode_record.h"
#include "api/qx250vtapi.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct pcap;
struct pcap_pkthdr;

namespace qx::api {

enum ApiState : int { kNotConnected = 0, kTapOrFn = 1, kPg = 2, kPl = 3 };

inline constexpr int kMaxAdapters = 20;
inline constexpr size_t kAdapterTextLen = 1024;
inline constexpr const char* kApiVersion = "1.3b002";

// How the link waits for an acknowledgement: spin this long before sleeping, since waking a
// sleeping thread costs more than a typical round trip to the tester.
inline constexpr std::chrono::microseconds kSpinBeforeSleep{300};
inline constexpr std::chrono::milliseconds kPumpInterval{10};

class ReplySlot {
public:
    void arm(uint16_t code);
    void disarm();
    // Called by the receive thread for every control frame.
    void offer(uint16_t code);
    // Waits until signalled or the deadline; calls pump at least every kPumpInterval.
    bool wait(std::chrono::steady_clock::time_point deadline, MessagePump pump, uint16_t code);

private:
    std::atomic<uint16_t> expected_{0};
    std::atomic<uint32_t> signalled_{0};
    std::atomic<int> sleepers_{0};
    std::mutex m_;
    std::condition_variable cv_;
};

// Sends frames; the pcap capture in production, a fake in tests.
class Transport {
public:
    virtual ~Transport() = default;
    virtual bool send(const uint8_t* frame, size_t len) = 0;
};

// What a port's commands remember so that one command can resend another's settings. Used on
// the caller's thread only.
struct PortSettings {
    FlowControlArgs flowControl{};
    StreamCounterArgs streamCounter{};
    RxCaptureConfig capture{};
    uint32_t bertPort = 0;
    uint32_t bertEnable = 0;
};

class Link final : public proto::DispatchSink {
public:
    static Link& instance();

    // Exported operations.
    uint16_t detect(char* description);
    uint16_t connect();
    uint16_t init(ReportCallback callback);
    [[noreturn]] void terminate();

    void setMessagePump(MessagePump pump) { pump_.store(pump, std::memory_order_release); }
    MessagePump messagePump() const { return pump_.load(std::memory_order_acquire); }

    // Internal operations used by the commands.
    bool sendFrame(const uint8_t* frame, size_t len);
    bool sendAndWait(const uint8_t* frame, size_t len, unsigned port, uint16_t expected);
    void delay(unsigned milliseconds);
    bool sendModeCommand();

    int state() const { return state_.load(std::memory_order_acquire); }
    void setState(int s) { state_.store(s, std::memory_order_release); }
    proto::ModeRecord& modeRecord() { return mode_; }
    proto::PortRxState& port(unsigned p) { return ports_[p == 1 ? 0 : 1]; }
    PortSettings& settings(unsigned p) { return settings_[p == 1 ? 0 : 1]; }

    // A report that ends a long operation (FPGA configured) can come at any time after the
    // frame that prompts it: arm the latch before sending that frame, then wait on it.
    void armReportLatch(uint16_t code) { reportLatch_.arm(code); }
    bool waitReportLatch(uint16_t code, std::chrono::milliseconds limit);

    void setMessageBox(MessageBoxHook hook) { messageBox_.store(hook, std::memory_order_release); }
    void showMessage(const char* text, const char* caption);

    // Frames the capture saw and the ones its ring dropped (benchmarks); false when not open.
    bool captureStats(uint64_t& received, uint64_t& dropped);

    // Tests swap the transport and feed frames as the receive thread would.
    void setTransportForTest(Transport* t) { testTransport_ = t; }
    proto::RxOutcome receiveForTest(const uint8_t* frame, size_t len, uint32_t sec, uint32_t usec);
    void resetForTest();

    // DispatchSink (receive thread).
    void wakeSlots(uint16_t code) override;
    void passUp(const uint8_t* frame, size_t len, uint32_t seconds, uint32_t micros) override;
    void deliverMediaReport(unsigned port, uint16_t mediaCode) override;
    void sendUploadAck(unsigned port) override;

private:
    Link() = default;
    ~Link();
    void stopReceiver();
    void receiveLoop();
    static void onPacket(unsigned char* user, const ::pcap_pkthdr* h, const unsigned char* bytes);
    proto::RxOutcome handlePacket(const uint8_t* bytes, size_t caplen, size_t wirelen, uint32_t sec,
                                  uint32_t usec);

    // Adapter tables of the last detection.
    char descriptions_[kMaxAdapters][kAdapterTextLen] = {};
    char names_[kMaxAdapters][kAdapterTextLen] = {};
    int adapterCount_ = 0;
    std::atomic<int> selected_{-1};

    pcap* capture_ = nullptr;
    std::mutex sendMutex_;
    std::thread receiver_;
    std::atomic<bool> stop_{false};
    int wakeFd_ = -1; // eventfd that ends the receive thread's poll

    std::atomic<int> state_{kNotConnected};
    std::atomic<ReportCallback> callback_{nullptr};
    std::atomic<MessagePump> pump_{nullptr};
    std::atomic<bool> slotsReady_{false};
    ReplySlot slots_[2];
    ReplySlot reportLatch_;
    std::atomic<MessageBoxHook> messageBox_{nullptr};
    PortSettings settings_[2];
    proto::ModeRecord mode_{};
    proto::PortRxState ports_[2];
    uint8_t rxBuffer_[proto::kRxBufferLen] = {};
    Transport* testTransport_ = nullptr;
};

} // namespace qx::api
