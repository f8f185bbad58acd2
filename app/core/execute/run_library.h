// The library calls a test run makes, behind an interface: the program passes them to the device
// control library, tests record them, and demo mode makes none.
#pragma once

#include "api/qx250vtapi.h"
#include "core/shell/tester_api.h"

#include <cstdint>

namespace qx::app {

class RunLibrary {
public:
    virtual ~RunLibrary() = default;
    virtual void ChangeToPGMode() = 0;
    virtual void SetMediaType(MediaTypeArgs args) = 0;
    virtual void SetFlowControl(FlowControlArgs args) = 0;
    virtual void FillTxPkt(const TxPktTemplate& tmpl) = 0;
    virtual void SetStreamCounter(StreamCounterArgs args) = 0;
    virtual void SetTxXTrailer(TxXTrailerArgs args) = 0;
    virtual void SetRxXTrailer(RxXTrailerArgs args) = 0;
    virtual void ClearStreamCounterStatistics(uint32_t port) = 0;
    virtual void ClearCounterStatistics(uint32_t port) = 0;
    virtual void StartTxPkt(uint32_t port) = 0;
    virtual void StopTxPkt(uint32_t port) = 0;
    virtual void StartCounterStatistics(uint32_t port) = 0;
    virtual void StopCounterStatistics(uint32_t port) = 0;
};

// The run's calls through the program's library interface (by default the device control
// library itself); results are ignored, as the run looks at none of them.
class TesterLibrary final : public RunLibrary {
public:
    explicit TesterLibrary(TesterApi& api = realTesterApi()) : api_(api) {}
    void ChangeToPGMode() override;
    void SetMediaType(MediaTypeArgs args) override;
    void SetFlowControl(FlowControlArgs args) override;
    void FillTxPkt(const TxPktTemplate& tmpl) override;
    void SetStreamCounter(StreamCounterArgs args) override;
    void SetTxXTrailer(TxXTrailerArgs args) override;
    void SetRxXTrailer(RxXTrailerArgs args) override;
    void ClearStreamCounterStatistics(uint32_t port) override;
    void ClearCounterStatistics(uint32_t port) override;
    void StartTxPkt(uint32_t port) override;
    void StopTxPkt(uint32_t port) override;
    void StartCounterStatistics(uint32_t port) override;
    void StopCounterStatistics(uint32_t port) override;

private:
    TesterApi& api_;
};

} // namespace qx::app
