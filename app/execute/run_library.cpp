// The run's library calls passed straight to the device control library.
#include "execute/run_library.h"

namespace qx::app {

// Each method passes its argument unchanged to the device library call of the same name; none adds
// checks or returns a result.
void TesterLibrary::ChangeToPGMode() {
    Torvo_SYS_ChangeToPGMode();
}
// Argument structs are taken by value and passed on as they are.
void TesterLibrary::SetMediaType(MediaTypeArgs args) {
    Torvo_LC_SetMediaType(args);
}
void TesterLibrary::SetFlowControl(FlowControlArgs args) {
    Torvo_LC_SetFlowControl(args);
}
void TesterLibrary::FillTxPkt(const TxPktTemplate& tmpl) {
    Torvo_LC_FillTxPkt(tmpl);
}
void TesterLibrary::SetStreamCounter(StreamCounterArgs args) {
    Torvo_LC_SetStreamCounter(args);
}
void TesterLibrary::SetTxXTrailer(TxXTrailerArgs args) {
    Torvo_LC_SetTxXTrailer(args);
}
void TesterLibrary::SetRxXTrailer(RxXTrailerArgs args) {
    Torvo_LC_SetRxXTrailer(args);
}
// The port methods take the port number as given, with no range check here.
void TesterLibrary::ClearStreamCounterStatistics(uint32_t port) {
    Torvo_LC_ClearStreamCounterStatistics(port);
}
void TesterLibrary::ClearCounterStatistics(uint32_t port) {
    Torvo_LC_ClearCounterStatistics(port);
}
void TesterLibrary::StartTxPkt(uint32_t port) {
    Torvo_LC_StartTxPkt(port);
}
void TesterLibrary::StopTxPkt(uint32_t port) {
    Torvo_LC_StopTxPkt(port);
}
void TesterLibrary::StartCounterStatistics(uint32_t port) {
    Torvo_LC_StartCounterStatistics(port);
}
void TesterLibrary::StopCounterStatistics(uint32_t port) {
    Torvo_LC_StopCounterStatistics(port);
}

} // namespace qx::app
