// qx250vt-probe: finds the tester, connects, and prints the adapter, the versions and the media
// state of both ports. Uses the public library interface only.
#include "api/qx250vtapi.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex gMutex;
std::string gHwVersion;
std::string gHwDebug;
int gMedia[2] = {-1, -1};

void onReport(const uint8_t* f, uint32_t len, uint32_t, uint32_t) {
    if (len < 18 || f[12] != 0xFF || f[13] != 0xAC)
        return;
    const unsigned code = (f[14] << 8) | f[15];
    std::lock_guard<std::mutex> lock(gMutex);
    if (code == 0x0400 || code == 0x0410) {
        gMedia[code == 0x0400 ? 0 : 1] = (f[16] << 8) | f[17];
    } else if (code == 0x6080 && len >= 24) {
        gHwVersion = std::to_string(f[22]) + "." + std::to_string(f[23]);
        gHwDebug = std::to_string((f[20] << 8) | f[21]);
    }
}

const char* mediaText(int code) {
    switch (code) {
    case 0:
    case 4:
        return "10 HALF";
    case 1:
    case 5:
        return "10 FULL";
    case 2:
    case 6:
        return "100 HALF";
    case 3:
    case 7:
        return "100 FULL";
    case -1:
        return "no answer";
    default:
        return "Link Down";
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::puts("usage: qx250vt-probe [--detect-only]\n"
                  "Finds the QX-250VT tester, connects, and prints its adapter, versions and the\n"
                  "media state of Port A and Port B. Needs the rights to capture (root, or\n"
                  "CAP_NET_RAW and CAP_NET_ADMIN: setcap cap_net_raw,cap_net_admin+ep <program>).");
        return 0;
    }
    const bool detectOnly = argc > 1 && std::strcmp(argv[1], "--detect-only") == 0;

    char description[1024];
    if (!Torvo_SYS_DetectTorvoDevice(description)) {
        std::fprintf(stderr, "qx250vt-probe: no QX-250VT tester found (%s)\n", description);
        return 2;
    }
    std::printf("Adapter: %s\n", description);
    if (detectOnly)
        return 0;
    if (!Torvo_SYS_ConnectToTorvoDevice()) {
        std::fprintf(stderr,
                     "qx250vt-probe: cannot open the adapter; capturing needs root, or "
                     "CAP_NET_RAW and CAP_NET_ADMIN (setcap cap_net_raw,cap_net_admin+ep)\n");
        return 3;
    }
    Torvo_SYS_Init(onReport);
    char version[16] = {};
    Torvo_SYS_GetAPIVerNum(version);
    std::printf("API version: %s\n", version);

    Torvo_LC_GetBoardStatus();
    Torvo_LC_GetLinkStatus(1);
    Torvo_LC_GetLinkStatus(2);

    std::lock_guard<std::mutex> lock(gMutex);
    std::printf("Hardware version: %s\n", gHwVersion.empty() ? "no answer" : gHwVersion.c_str());
    std::printf("Hardware debug number: %s\n", gHwDebug.empty() ? "no answer" : gHwDebug.c_str());
    std::printf("Port A: %s\n", mediaText(gMedia[0]));
    std::printf("Port B: %s\n", mediaText(gMedia[1]));
    std::fflush(stdout);
    return gHwVersion.empty() ? 4 : 0;
}
