// The tester library as the program calls it: one interface over the exported functions, so the
// start-up, shutdown and test run can be driven by a recording stand-in in tests. The real one
// forwards every call to libQX250VTAPI.
#pragma once

#include <cstdint>

#include "api/qx250vtapi.h"

namespace qx::app {

class TesterApi {
public:
    virtual ~TesterApi() = default;

    virtual uint16_t DetectTorvoDevice(char* description) = 0; // buffer of 1024 bytes
    virtual uint16_t ConnectToTorvoDevice() = 0;
    virtual uint16_t Init(ReportCallback callback) = 0;
    virtual uint16_t GetAPIVerNum(char* buffer) = 0; // buffer of at least 8 bytes
    virtual void SetMessagePump(MessagePump pump) = 0;
    virtual void SetMessageBox(MessageBoxHook hook) = 0;
    // Ends the process in the real library; a stand-in records the call and returns.
    virtual void TerminateProcess() = 0;

    virtual uint16_t ChangeToTAPMode() = 0;
    virtual uint16_t ChangeToPGMode() = 0;

    virtual uint16_t GetBoardStatus() = 0;
    virtual uint16_t GetLinkStatus(uint32_t port) = 0;
    virtual uint16_t SetMediaType(MediaTypeArgs args) = 0;
    virtual uint16_t SetFlowControl(FlowControlArgs args) = 0;
    virtual uint16_t StartTxPkt(uint32_t port) = 0;
    virtual uint16_t StopTxPkt(uint32_t port) = 0;
    virtual uint16_t StartCounterStatistics(uint32_t port) = 0;
    virtual uint16_t StopCounterStatistics(uint32_t port) = 0;
    virtual uint16_t ClearCounterStatistics(uint32_t port) = 0;
    virtual uint16_t ClearStreamCounterStatistics(uint32_t port) = 0;
    virtual uint16_t SetStreamCounter(StreamCounterArgs args) = 0;
    virtual uint16_t FillTxPkt(const TxPktTemplate& tmpl) = 0;
    virtual uint16_t SetRxCaptureConfiguration(const RxCaptureConfig& config) = 0;
    virtual uint16_t StopRxCapture(uint32_t port) = 0;
    virtual uint16_t StopRxUDFCounter(uint32_t port) = 0;
    virtual uint16_t SetTxXTrailer(TxXTrailerArgs args) = 0;
    virtual uint16_t SetRxXTrailer(RxXTrailerArgs args) = 0;
};

// The library itself.
TesterApi& realTesterApi();

// Passes every call on to another TesterApi: a stand-in that changes a few calls derives from it
// and overrides just those.
class ForwardingTesterApi : public TesterApi {
public:
    explicit ForwardingTesterApi(TesterApi& to) : to_(to) {}
    uint16_t DetectTorvoDevice(char* d) override { return to_.DetectTorvoDevice(d); }
    uint16_t ConnectToTorvoDevice() override { return to_.ConnectToTorvoDevice(); }
    uint16_t Init(ReportCallback cb) override { return to_.Init(cb); }
    uint16_t GetAPIVerNum(char* b) override { return to_.GetAPIVerNum(b); }
    void SetMessagePump(MessagePump p) override { to_.SetMessagePump(p); }
    void SetMessageBox(MessageBoxHook h) override { to_.SetMessageBox(h); }
    void TerminateProcess() override { to_.TerminateProcess(); }
    uint16_t ChangeToTAPMode() override { return to_.ChangeToTAPMode(); }
    uint16_t ChangeToPGMode() override { return to_.ChangeToPGMode(); }
    uint16_t GetBoardStatus() override { return to_.GetBoardStatus(); }
    uint16_t GetLinkStatus(uint32_t p) override { return to_.GetLinkStatus(p); }
    uint16_t SetMediaType(MediaTypeArgs a) override { return to_.SetMediaType(a); }
    uint16_t SetFlowControl(FlowControlArgs a) override { return to_.SetFlowControl(a); }
    uint16_t StartTxPkt(uint32_t p) override { return to_.StartTxPkt(p); }
    uint16_t StopTxPkt(uint32_t p) override { return to_.StopTxPkt(p); }
    uint16_t StartCounterStatistics(uint32_t p) override { return to_.StartCounterStatistics(p); }
    uint16_t StopCounterStatistics(uint32_t p) override { return to_.StopCounterStatistics(p); }
    uint16_t ClearCounterStatistics(uint32_t p) override { return to_.ClearCounterStatistics(p); }
    uint16_t ClearStreamCounterStatistics(uint32_t p) override {
        return to_.ClearStreamCounterStatistics(p);
    }
    uint16_t SetStreamCounter(StreamCounterArgs a) override { return to_.SetStreamCounter(a); }
    uint16_t FillTxPkt(const TxPktTemplate& t) override { return to_.FillTxPkt(t); }
    uint16_t SetRxCaptureConfiguration(const RxCaptureConfig& c) override {
        return to_.SetRxCaptureConfiguration(c);
    }
    uint16_t StopRxCapture(uint32_t p) override { return to_.StopRxCapture(p); }
    uint16_t StopRxUDFCounter(uint32_t p) override { return to_.StopRxUDFCounter(p); }
    uint16_t SetTxXTrailer(TxXTrailerArgs a) override { return to_.SetTxXTrailer(a); }
    uint16_t SetRxXTrailer(RxXTrailerArgs a) override { return to_.SetRxXTrailer(a); }

private:
    TesterApi& to_;
};

} // namespace qx::app
