// The run's library calls passed on to the program's library interface.
#include "core/execute/run_library.h"

namespace qx::app {

// Each method passes its arguments unchanged to the same-named call on api_ and drops the result;
// api_ is a reference, so the TesterApi given at construction must outlive this object.
void TesterLibrary::ChangeToPGMode() {
    api_.ChangeToPGMode();
}
void TesterLibrary::SetMediaType(MediaTypeArgs args) {
    api_.SetMediaType(args);
}
void TesterLibrary::SetFlowControl(FlowControlArgs args) {
    api_.SetFlowControl(args);
}
void TesterLibrary::FillTxPkt(const TxPktTemplate& tmpl) {
    api_.FillTxPkt(tmpl);
}
void TesterLibrary::SetStreamCounter(StreamCounterArgs args) {
    api_.SetStreamCounter(args);
}
void TesterLibrary::SetTxXTrailer(TxXTrailerArgs args) {
    api_.SetTxXTrailer(args);
}
void TesterLibrary::SetRxXTrailer(RxXTrailerArgs args) {
    api_.SetRxXTrailer(args);
}
// Port numbers are passed as given; no range check is made here.
void TesterLibrary::ClearStreamCounterStatistics(uint32_t port) {
    api_.ClearStreamCounterStatistics(port);
}
void TesterLibrary::ClearCounterStatistics(uint32_t port) {
    api_.ClearCounterStatistics(port);
}
void TesterLibrary::StartTxPkt(uint32_t port) {
    api_.StartTxPkt(port);
}
void TesterLibrary::StopTxPkt(uint32_t port) {
    api_.StopTxPkt(port);
}
void TesterLibrary::StartCounterStatistics(uint32_t port) {
    api_.StartCounterStatistics(port);
}
void TesterLibrary::StopCounterStatistics(uint32_t port) {
    api_.StopCounterStatistics(port);
}

} // namespace qx::app
