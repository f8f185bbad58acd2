// Forwards every call to the exported functions of libQX250VTAPI.
#include "core/shell/tester_api.h"

namespace qx::app {
namespace {

// Each override calls the export that bears its name with the prefix Torvo_SYS_ (system and mode
// calls) or Torvo_LC_ (board, link and port calls), passes its argument unchanged and returns the
// library's code as it stands; the object holds no state.
class RealTesterApi final : public TesterApi {
public:
    // d is the caller's 1024-byte buffer, handed on untouched.
    uint16_t DetectTorvoDevice(char* d) override { return Torvo_SYS_DetectTorvoDevice(d); }
    uint16_t ConnectToTorvoDevice() override { return Torvo_SYS_ConnectToTorvoDevice(); }
    uint16_t Init(ReportCallback cb) override { return Torvo_SYS_Init(cb); }
    uint16_t GetAPIVerNum(char* b) override { return Torvo_SYS_GetAPIVerNum(b); }
    // The pump and message box hooks are given straight to the library; nothing is kept in this
    // object.
    void SetMessagePump(MessagePump p) override { Torvo_SYS_SetMessagePump(p); }
    void SetMessageBox(MessageBoxHook h) override { Torvo_SYS_SetMessageBox(h); }
    void TerminateProcess() override { Torvo_SYS_TerminateProcess(); }
    uint16_t ChangeToTAPMode() override { return Torvo_SYS_ChangeToTAPMode(); }
    uint16_t ChangeToPGMode() override { return Torvo_SYS_ChangeToPGMode(); }
    uint16_t GetBoardStatus() override { return Torvo_LC_GetBoardStatus(); }
    uint16_t GetLinkStatus(uint32_t p) override { return Torvo_LC_GetLinkStatus(p); }
    uint16_t SetMediaType(MediaTypeArgs a) override { return Torvo_LC_SetMediaType(a); }
    uint16_t SetFlowControl(FlowControlArgs a) override { return Torvo_LC_SetFlowControl(a); }
    // Port numbers go through as given; no range check happens on this side.
    uint16_t StartTxPkt(uint32_t p) override { return Torvo_LC_StartTxPkt(p); }
    uint16_t StopTxPkt(uint32_t p) override { return Torvo_LC_StopTxPkt(p); }
    uint16_t StartCounterStatistics(uint32_t p) override {
        return Torvo_LC_StartCounterStatistics(p);
    }
    uint16_t StopCounterStatistics(uint32_t p) override {
        return Torvo_LC_StopCounterStatistics(p);
    }
    uint16_t ClearCounterStatistics(uint32_t p) override {
        return Torvo_LC_ClearCounterStatistics(p);
    }
    uint16_t ClearStreamCounterStatistics(uint32_t p) override {
        return Torvo_LC_ClearStreamCounterStatistics(p);
    }
    uint16_t SetStreamCounter(StreamCounterArgs a) override { return Torvo_LC_SetStreamCounter(a); }
    uint16_t FillTxPkt(const TxPktTemplate& t) override { return Torvo_LC_FillTxPkt(t); }
    uint16_t SetRxCaptureConfiguration(const RxCaptureConfig& c) override {
        return Torvo_LC_SetRxCaptureConfiguration(c);
    }
    uint16_t StopRxCapture(uint32_t p) override { return Torvo_LC_StopRxCapture(p); }
    uint16_t StopRxUDFCounter(uint32_t p) override { return Torvo_LC_StopRxUDFCounter(p); }
    uint16_t SetTxXTrailer(TxXTrailerArgs a) override { return Torvo_LC_SetTxXTrailer(a); }
    uint16_t SetRxXTrailer(RxXTrailerArgs a) override { return Torvo_LC_SetRxXTrailer(a); }
};

} // namespace

// Returns one object for the whole process, built on the first call; C++ makes the construction of
// a function-local static thread-safe, and every later caller, including a ForwardingTesterApi
// that wraps it, shares the same instance.
TesterApi& realTesterApi() {
    static RealTesterApi lib;
    return lib;
}

} // namespace qx::app
