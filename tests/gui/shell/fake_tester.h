// A stand-in for the tester library that records every call by name and argument.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/shell/tester_api.h"

namespace qx::test {

// Implements every TesterApi call by appending a text entry to calls and returning either a
// settable or a fixed result, so a test can compare the exact call order against a list. Buffers
// passed in are filled with fixed texts.
class FakeTester final : public qx::app::TesterApi {
public:
    // Returned by DetectTorvoDevice. The default 0 makes the shell ask the "not detected"
    // demo-mode question; tests set 1 for a normal start.
    uint16_t detectResult = 0;
    // Returned by ConnectToTorvoDevice. Tests set 0 to get the "Unable to connect" question.
    uint16_t connectResult = 1;
    // One entry per call: the name alone, the name and a port, or the name followed by the struct
    // fields the method prints.
    std::vector<std::string> calls;

    // Tests clear the list after start-up so that it holds only the calls of the close sequence.
    void clear() { calls.clear(); }

    // Writes a fixed description. The caller must pass a buffer of at least 1024 bytes, the limit
    // given to snprintf.
    uint16_t DetectTorvoDevice(char* d) override {
        std::snprintf(d, 1024, "NULL Description");
        return log("DetectTorvoDevice", detectResult);
    }
    uint16_t ConnectToTorvoDevice() override { return log("ConnectToTorvoDevice", connectResult); }
    uint16_t Init(ReportCallback) override { return log("Init"); }
    // "1.0.0" plus its terminator needs 6 of the 8 bytes; the about window shows it as the API
    // version.
    uint16_t GetAPIVerNum(char* b) override {
        std::snprintf(b, 8, "1.0.0");
        return log("GetAPIVerNum");
    }
    void SetMessagePump(MessagePump) override { log("SetMessagePump"); }
    void SetMessageBox(MessageBoxHook) override { log("SetMessageBox"); }
    void TerminateProcess() override { log("TerminateProcess"); }
    uint16_t ChangeToTAPMode() override { return log("ChangeToTAPMode"); }
    uint16_t ChangeToPGMode() override { return log("ChangeToPGMode"); }
    uint16_t GetBoardStatus() override { return log("GetBoardStatus"); }
    // Per-port calls go through log with result 1, so the port is added to the entry, for example
    // "GetLinkStatus 2".
    uint16_t GetLinkStatus(uint32_t p) override { return log("GetLinkStatus", 1, p); }
    uint16_t SetMediaType(MediaTypeArgs a) override {
        return log("SetMediaType " + std::to_string(a.Port) + " " + std::to_string(a.MediaType) +
                   " " + std::to_string(a.AbilityMask));
    }
    uint16_t SetFlowControl(FlowControlArgs a) override {
        return log("SetFlowControl " + std::to_string(a.Port) + " " + std::to_string(a.Enable));
    }
    uint16_t StartTxPkt(uint32_t p) override { return log("StartTxPkt", 1, p); }
    uint16_t StopTxPkt(uint32_t p) override { return log("StopTxPkt", 1, p); }
    uint16_t StartCounterStatistics(uint32_t p) override {
        return log("StartCounterStatistics", 1, p);
    }
    uint16_t StopCounterStatistics(uint32_t p) override {
        return log("StopCounterStatistics", 1, p);
    }
    uint16_t ClearCounterStatistics(uint32_t p) override {
        return log("ClearCounterStatistics", 1, p);
    }
    uint16_t ClearStreamCounterStatistics(uint32_t p) override {
        return log("ClearStreamCounterStatistics", 1, p);
    }
    uint16_t SetStreamCounter(StreamCounterArgs a) override {
        return log("SetStreamCounter " + std::to_string(a.Port) + " " + std::to_string(a.Enable));
    }
    uint16_t FillTxPkt(const TxPktTemplate& t) override { return log("FillTxPkt", 1, t.Port); }
    uint16_t SetRxCaptureConfiguration(const RxCaptureConfig& c) override {
        return log("SetRxCaptureConfiguration " + std::to_string(c.Port) + " " +
                   std::to_string(c.LengthLimitHigh) + " " + std::to_string(c.LengthLimitLow) +
                   " " + std::to_string(c.CaptureFlags));
    }
    uint16_t StopRxCapture(uint32_t p) override { return log("StopRxCapture", 1, p); }
    uint16_t StopRxUDFCounter(uint32_t p) override { return log("StopRxUDFCounter", 1, p); }
    uint16_t SetTxXTrailer(TxXTrailerArgs a) override {
        // The three flags are joined with no spaces, so all-zero flags on port 1 give
        // "SetTxXTrailer 1 000".
        return log("SetTxXTrailer " + std::to_string(a.Port) + " " + std::to_string(a.Flag1) +
                   std::to_string(a.Flag2) + std::to_string(a.Flag3));
    }
    uint16_t SetRxXTrailer(RxXTrailerArgs a) override {
        return log("SetRxXTrailer " + std::to_string(a.Port) + " " + std::to_string(a.Enable));
    }

private:
    // Records and returns the result. The default port -1 means "no port" and adds no suffix.
    // int64_t holds every uint32_t port without it turning negative. Example: log("StopTxPkt", 1,
    // 2) stores "StopTxPkt 2" and returns 1.
    uint16_t log(const std::string& name, uint16_t result = 1, int64_t port = -1) {
        calls.push_back(port < 0 ? name : name + " " + std::to_string(port));
        return result;
    }
};

} // namespace qx::test
