// qx250vt-probe: finds the tester, connects, and prints the adapter, the versions and the media
// state of both ports. Uses the public library interface only.
#include "api/media/media_look.h"
#include "api/proto/bytes.h"
#include "api/proto/codes.h"
#include "api/qx250vtapi.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Guards the globals below: onReport writes them on the receive thread, main reads them after the
// calls.
std::mutex gMutex;
std::string gHwVersion;
std::string gHwDebug;
// Media code per port, index 0 for Port A and 1 for Port B; -1 means no media report arrived.
int gMedia[2] = {-1, -1};

namespace proto = qx::proto;

// Both fields are read before the check: a frame too short for either reads as 0 and fails ok(),
// so one test covers both. Media report code 0x0400 goes to index 0 and 0x0410 to index 1; the
// media code is kept only if the frame reaches bytes 16-17.
void onReport(const uint8_t* frame, uint32_t len, uint32_t, uint32_t) {
    proto::FrameReader f(frame, len);
    const uint16_t etherType = f.be16(proto::kOffEtherType);
    const uint16_t code = f.be16(proto::kOffCode);
    if (!f.ok() || etherType != proto::kEtherTypeControl)
        return;
    if (code == proto::mediaReportCode(1) || code == proto::mediaReportCode(2)) {
        const uint16_t media = f.be16(proto::kOffMediaCode);
        std::lock_guard<std::mutex> lock(gMutex);
        if (f.ok())
            gMedia[code == proto::mediaReportCode(1) ? 0 : 1] = media;
    } else if (code == proto::kCodeBoardStatusReply) {
        const uint16_t debug = f.be16(proto::kOffBoardDebugNumber);
        const uint8_t major = f.u8(proto::kOffBoardMajor);
        const uint8_t minor = f.u8(proto::kOffBoardMinor);
        std::lock_guard<std::mutex> lock(gMutex);
        if (f.ok()) {
            // The byte values are widened to int before conversion, e.g. major 2 and minor 5 give
            // "2.5".
            gHwVersion = std::to_string(major) + "." + std::to_string(minor);
            gHwDebug = std::to_string(debug);
        }
    }
}

// The program's own texts, "no answer" when no media report came.
const char* mediaText(int code) {
    return code < 0 ? "no answer" : qx::stats::MediaLookFor(static_cast<uint32_t>(code)).Text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::puts("usage: qx250vt-probe [--detect-only]\n"
                  "Finds the QX-250VT tester, connects, and prints its adapter, versions and the\n"
                  "media state of Port A and Port B. Needs the right to capture: root, or\n"
                  "membership of the group qx250vt (sudo adduser $USER qx250vt, then log in\n"
                  "again).");
        return 0;
    }
    // Only the first argument is looked at; any other is ignored.
    const bool detectOnly = argc > 1 && std::strcmp(argv[1], "--detect-only") == 0;

    char description[1024];
    // On failure description holds the reason, which is printed with the error.
    if (!Torvo_SYS_DetectTorvoDevice(description)) {
        std::fprintf(stderr, "qx250vt-probe: no QX-250VT tester found (%s)\n", description);
        return 2;
    }
    std::printf("Adapter: %s\n", description);
    if (detectOnly)
        return 0;
    if (!Torvo_SYS_ConnectToTorvoDevice()) {
        std::fprintf(stderr, "qx250vt-probe: cannot open the adapter; capturing needs root, or "
                             "membership of the group qx250vt (sudo adduser $USER qx250vt, then "
                             "log in again)\n");
        return 3;
    }
    // The callback is registered before any command, so the replies to the calls below reach
    // onReport.
    Torvo_SYS_Init(onReport);
    char version[16] = {};
    Torvo_SYS_GetAPIVerNum(version);
    std::printf("API version: %s\n", version);

    // The calls' own results are ignored: what is printed comes from the reports onReport stored,
    // and a missing one prints "no answer".
    Torvo_LC_GetBoardStatus();
    Torvo_LC_GetLinkStatus(1);
    Torvo_LC_GetLinkStatus(2);

    std::lock_guard<std::mutex> lock(gMutex);
    std::printf("Hardware version: %s\n", gHwVersion.empty() ? "no answer" : gHwVersion.c_str());
    std::printf("Hardware debug number: %s\n", gHwDebug.empty() ? "no answer" : gHwDebug.c_str());
    std::printf("Port A: %s\n", mediaText(gMedia[0]));
    std::printf("Port B: %s\n", mediaText(gMedia[1]));
    std::fflush(stdout);
    // Exit codes: 0 on success, help or --detect-only, 2 no tester, 3 adapter not opened, and 4
    // when the board status never answered; missing media reports do not change the code.
    return gHwVersion.empty() ? 4 : 0;
}
