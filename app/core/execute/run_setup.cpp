// Set-up calls of a run.
#include "core/execute/run_setup.h"

namespace qx::app {

namespace {

uint8_t AbilityMask(uint8_t media) {
    // Only kMediaNWay10Full gets 3; every other value, including one not known here, gets 15.
    return media == kMediaNWay10Full ? 3 : 15;
}

} // namespace

void SetupTxMedia(TesterApi& library, const TestConfig& cfg, const RunPorts& ports) {
    const auto tx = static_cast<uint8_t>(ports.tx);
    // Only the low byte of the configured media type is kept before the cast to uint8_t.
    const auto media = static_cast<uint8_t>(cfg.TxMeditType & 0xFF);
    library.SetMediaType({tx, media, AbilityMask(media), 0});
    library.SetFlowControl({tx, 0, 0});
}

void SetupRxMedia(TesterApi& library, const TestConfig& cfg, const RunPorts& ports) {
    const auto rx = static_cast<uint8_t>(ports.rx);
    const auto media = static_cast<uint8_t>(cfg.RxMeditType & 0xFF);
    library.SetMediaType({rx, media, AbilityMask(media), 0});
    library.SetFlowControl({rx, 1, 0});
}

int MediaWaitMs(int64_t calendarMs) {
    // Rounds up to the whole second four seconds ahead, so the wait lies in (3000, 4000] ms; e.g.
    // 12 345 678 gives 12 349 000 − 12 345 678 = 3322 ms.
    return static_cast<int>((calendarMs / 1000 + 4) * 1000 - calendarMs);
}

void SendLearning(TesterApi& library, const TestConfig& cfg, const RunPorts& ports) {
    library.FillTxPkt(LearningTemplate(ports.tx, cfg.SA));
    library.FillTxPkt(LearningTemplate(ports.rx, cfg.DA));
    // Ports 1 and 2 are started directly, so both send learning frames whatever the test
    // direction.
    library.StartTxPkt(1);
    library.StartTxPkt(2);
}

void EndLearning(TesterApi& library) {
    library.StopTxPkt(1);
    library.StopTxPkt(2);
    // Port counters are cleared before stream counters here, the reverse of ClearCounters.
    for (uint32_t p : {1u, 2u})
        library.ClearCounterStatistics(p);
    for (uint32_t p : {1u, 2u})
        library.ClearStreamCounterStatistics(p);
}

void EnableStreamCounters(TesterApi& library, const RunPorts& ports) {
    const auto tx = static_cast<uint16_t>(ports.tx), rx = static_cast<uint16_t>(ports.rx);
    library.SetStreamCounter({tx, 1});
    library.SetStreamCounter({rx, 1});
    // The two calls differ only in their third field, which is 1 for the transmitting port.
    library.SetTxXTrailer({tx, 0, 1, 1, 0, 0});
    library.SetTxXTrailer({rx, 0, 0, 1, 0, 0});
    // Here the third field is 1 for the receiving port; both ports use the tag "xtra", the one
    // StreamTemplates puts into each stream template.
    library.SetRxXTrailer({rx, 0, 1, {'x', 't', 'r', 'a'}, 0});
    library.SetRxXTrailer({tx, 0, 0, {'x', 't', 'r', 'a'}, 0});
}

void ClearCounters(TesterApi& library) {
    for (uint32_t p : {1u, 2u})
        library.ClearStreamCounterStatistics(p);
    for (uint32_t p : {1u, 2u})
        library.ClearCounterStatistics(p);
}

} // namespace qx::app
