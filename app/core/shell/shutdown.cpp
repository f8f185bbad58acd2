/*
 * Drives the close sequence: RunShutdownSteps first clears the transmit and receive trailers of
 * both ports, then walks steps 0 to 15, making each library call before moving the progress window
 * on with that step's text. Steps 0 to 13 come in port A/port B pairs, so n / 2 picks the action
 * and n % 2 the port; 14 and 15 stand alone.
 */
#include "core/shell/shutdown.h"

#include "core/shell/child_places.h"

namespace qx::app {
namespace {

constexpr const char* kTexts[kShutdownSteps] = {
    "Port A: Disable Stream function",
    "Port B: Disable Stream function",
    "Port A: Stop RxCapture",
    "Port B: Stop RxCapture",
    "Port A: Stop RxUDF Counter",
    "Port B: Stop RxUDF Counter",
    "Port A: Stop Counter",
    "Port B: Stop Counter",
    "Port A: Set RxCapture",
    "Port B: Set RxCapture",
    "Port A: Change Mediatype",
    "Port B: Change Mediatype",
    "Port A: Stop Tx Packet",
    "Port B: Stop Tx Packet",
    "Change to TAP Mode",
    "Terminate API",
};

void libraryStep(TesterApi& lib, int n) {
    // Even steps address port 1 (A) and odd ones port 2 (B): step 5 gives 5 / 2 = 2 on port 2,
    // "Port B: Stop RxUDF Counter".
    const uint32_t port = n % 2 == 0 ? 1 : 2;
    switch (n / 2) {
    case 0: {
        StreamCounterArgs a{};
        a.Port = static_cast<uint16_t>(port);
        a.Enable = 0;
        lib.SetStreamCounter(a);
        break;
    }
    case 1:
        lib.StopRxCapture(port);
        break;
    case 2:
        lib.StopRxUDFCounter(port);
        break;
    case 3:
        lib.StopCounterStatistics(port);
        break;
    case 4:
        lib.SetRxCaptureConfiguration(NeutralCaptureConfig(port));
        break;
    case 5: {
        MediaTypeArgs a{};
        a.Port = static_cast<uint8_t>(port);
        a.MediaType = 7;
        a.AbilityMask = 15;
        lib.SetMediaType(a);
        break;
    }
    case 6:
        lib.StopTxPkt(port);
        break;
    // Steps 14 and 15 both give n / 2 == 7, so n itself chooses TAP mode or ending the library.
    default:
        if (n == 14)
            lib.ChangeToTAPMode();
        else
            lib.TerminateProcess();
        break;
    }
}

} // namespace

const char* ShutdownStepText(int n) {
    return n >= 0 && n < kShutdownSteps ? kTexts[n] : "";
}

RxCaptureConfig NeutralCaptureConfig(uint32_t port) {
    RxCaptureConfig c{};
    c.Port = port;
    c.LengthLimitHigh = 1518;
    c.LengthLimitLow = 64;
    c.CaptureFlags = 0x400;
    return c;
}

void RunShutdownSteps(TesterApi* lib, ShutdownProgress& progress) {
    // The maximum is 20 while positions run only from 0 to 15, so the bar stays short of full
    // after the last step.
    progress.show(kPlaceProgress.left, kPlaceProgress.top, kPlaceProgress.width,
                  kPlaceProgress.height, 20);
    if (lib) {
        // Trailers off, without a step of their own.
        for (uint16_t port : {1, 2}) {
            TxXTrailerArgs t{};
            t.Port = port;
            lib->SetTxXTrailer(t);
        }
        for (uint16_t port : {1, 2}) {
            RxXTrailerArgs r{};
            r.Port = port;
            lib->SetRxXTrailer(r);
        }
    }
    for (int n = 0; n < kShutdownSteps; ++n) {
        // In demo mode every step is still walked, so the window shows the same texts without
        // touching a tester.
        if (lib)
            libraryStep(*lib, n);
        progress.step(n, kTexts[n]);
    }
}

} // namespace qx::app
