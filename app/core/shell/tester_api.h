// The tester library as the program calls it: one interface over the exported functions, so the
// start-up, the test run and the shutdown can be driven by a stand-in in tests. The real one
// forwards every call to libQX250VTAPI.
//
// A new library call is added in three places: its line in TesterApi, its export in
// RealTesterApi (tester_api.cpp) and its line in ForwardingTesterApi. Decorators and stand-ins
// that see every call through ForwardingTesterApi::pass() (the tests' recorder, the timers of the
// benchmarks, the fake tester) then handle it without a change.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <variant>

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

// One call as a value, for code that treats every call alike: its name as TesterApi spells it
// and its argument (none, a port, a record or a pointer the call was given).
struct TesterCall {
    using Arg =
        std::variant<std::monostate, uint32_t, char*, ReportCallback, MessagePump, MessageBoxHook,
                     MediaTypeArgs, FlowControlArgs, StreamCounterArgs, TxXTrailerArgs,
                     RxXTrailerArgs, const TxPktTemplate*, const RxCaptureConfig*>;
    std::string_view name;
    Arg arg;
};

// Passes every call on to another TesterApi, each through pass() on its way: a decorator that
// records or times calls overrides pass(); one that changes a single call overrides just that
// call. A call without a result (void) gives 0 to pass().
class ForwardingTesterApi : public TesterApi {
public:
    // Makes the call on the next TesterApi and gives its result.
    using Next = std::function<uint16_t()>;

    explicit ForwardingTesterApi(TesterApi& to) : to_(&to) {}

    uint16_t DetectTorvoDevice(char* d) override {
        return pass({"DetectTorvoDevice", d}, [&] { return to_->DetectTorvoDevice(d); });
    }
    uint16_t ConnectToTorvoDevice() override {
        return pass({"ConnectToTorvoDevice", {}}, [&] { return to_->ConnectToTorvoDevice(); });
    }
    uint16_t Init(ReportCallback cb) override {
        return pass({"Init", cb}, [&] { return to_->Init(cb); });
    }
    uint16_t GetAPIVerNum(char* b) override {
        return pass({"GetAPIVerNum", b}, [&] { return to_->GetAPIVerNum(b); });
    }
    void SetMessagePump(MessagePump p) override {
        pass({"SetMessagePump", p}, [&] {
            to_->SetMessagePump(p);
            return uint16_t{0};
        });
    }
    void SetMessageBox(MessageBoxHook h) override {
        pass({"SetMessageBox", h}, [&] {
            to_->SetMessageBox(h);
            return uint16_t{0};
        });
    }
    void TerminateProcess() override {
        pass({"TerminateProcess", {}}, [&] {
            to_->TerminateProcess();
            return uint16_t{0};
        });
    }
    uint16_t ChangeToTAPMode() override {
        return pass({"ChangeToTAPMode", {}}, [&] { return to_->ChangeToTAPMode(); });
    }
    uint16_t ChangeToPGMode() override {
        return pass({"ChangeToPGMode", {}}, [&] { return to_->ChangeToPGMode(); });
    }
    uint16_t GetBoardStatus() override {
        return pass({"GetBoardStatus", {}}, [&] { return to_->GetBoardStatus(); });
    }
    uint16_t GetLinkStatus(uint32_t p) override {
        return pass({"GetLinkStatus", p}, [&] { return to_->GetLinkStatus(p); });
    }
    uint16_t SetMediaType(MediaTypeArgs a) override {
        return pass({"SetMediaType", a}, [&] { return to_->SetMediaType(a); });
    }
    uint16_t SetFlowControl(FlowControlArgs a) override {
        return pass({"SetFlowControl", a}, [&] { return to_->SetFlowControl(a); });
    }
    uint16_t StartTxPkt(uint32_t p) override {
        return pass({"StartTxPkt", p}, [&] { return to_->StartTxPkt(p); });
    }
    uint16_t StopTxPkt(uint32_t p) override {
        return pass({"StopTxPkt", p}, [&] { return to_->StopTxPkt(p); });
    }
    uint16_t StartCounterStatistics(uint32_t p) override {
        return pass({"StartCounterStatistics", p}, [&] { return to_->StartCounterStatistics(p); });
    }
    uint16_t StopCounterStatistics(uint32_t p) override {
        return pass({"StopCounterStatistics", p}, [&] { return to_->StopCounterStatistics(p); });
    }
    uint16_t ClearCounterStatistics(uint32_t p) override {
        return pass({"ClearCounterStatistics", p}, [&] { return to_->ClearCounterStatistics(p); });
    }
    uint16_t ClearStreamCounterStatistics(uint32_t p) override {
        return pass({"ClearStreamCounterStatistics", p},
                    [&] { return to_->ClearStreamCounterStatistics(p); });
    }
    uint16_t SetStreamCounter(StreamCounterArgs a) override {
        return pass({"SetStreamCounter", a}, [&] { return to_->SetStreamCounter(a); });
    }
    uint16_t FillTxPkt(const TxPktTemplate& t) override {
        return pass({"FillTxPkt", &t}, [&] { return to_->FillTxPkt(t); });
    }
    uint16_t SetRxCaptureConfiguration(const RxCaptureConfig& c) override {
        return pass({"SetRxCaptureConfiguration", &c},
                    [&] { return to_->SetRxCaptureConfiguration(c); });
    }
    uint16_t StopRxCapture(uint32_t p) override {
        return pass({"StopRxCapture", p}, [&] { return to_->StopRxCapture(p); });
    }
    uint16_t StopRxUDFCounter(uint32_t p) override {
        return pass({"StopRxUDFCounter", p}, [&] { return to_->StopRxUDFCounter(p); });
    }
    uint16_t SetTxXTrailer(TxXTrailerArgs a) override {
        return pass({"SetTxXTrailer", a}, [&] { return to_->SetTxXTrailer(a); });
    }
    uint16_t SetRxXTrailer(RxXTrailerArgs a) override {
        return pass({"SetRxXTrailer", a}, [&] { return to_->SetRxXTrailer(a); });
    }

protected:
    // For a stand-in whose pass() answers every call itself and never calls next.
    ForwardingTesterApi() = default;

    // Every call comes here on its way; next() makes it.
    virtual uint16_t pass(const TesterCall& call, const Next& next) {
        (void)call;
        return next();
    }

private:
    TesterApi* to_ = nullptr;
};

} // namespace qx::app
