// Start-up steps that need no window.
#include "core/shell/startup.h"

#include <QStandardPaths>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/config/cfg_file.h"
#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"
#include "core/stats/report_dispatcher.h"
#include "platform/adapter_info.h"
#include "platform/capture_helper.h"

namespace qx::app {
namespace {

// Bit index of CAP_NET_RAW in the kernel's capability mask.
constexpr int kCapNetRaw = 13;

bool captureLibraryLoads() {
    for (const char* name : {"libpcap.so.0.8", "libpcap.so.1", "libpcap.so"}) {
        // RTLD_NOLOAD first finds a copy that is already mapped without loading one; otherwise a
        // real load is tried. The handle is closed either way, since only whether it loads
        // matters.
        if (void* h = dlopen(name, RTLD_LAZY | RTLD_NOLOAD)) {
            dlclose(h);
            return true;
        }
        if (void* h = dlopen(name, RTLD_LAZY)) {
            dlclose(h);
            return true;
        }
    }
    return false;
}

// CapEff of /proc/self/status, as a bit set; 0 when it cannot be read.
unsigned long long effectiveCapabilities() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("CapEff:", 0) == 0) {
            try {
                // The mask after "CapEff:" is hex, and stoull skips the whitespace before it:
                // "CapEff:\t0000000000002000" gives 0x2000, which has bit 13 set.
                return std::stoull(line.substr(7), nullptr, 16);
            } catch (...) {
                return 0;
            }
        }
    }
    return 0;
}

bool processMayCapture() {
    // Root may capture without checking capabilities.
    if (geteuid() == 0)
        return true;
    const unsigned long long caps = effectiveCapabilities();
    // Raw frames, promiscuous capture and the capture ring need CAP_NET_RAW alone; without it
    // the library asks the capture helper for the tester adapter's sockets.
    return (caps >> kCapNetRaw & 1) != 0 || platform::captureHelperRunnable();
}

std::string lowerCase(std::string s) {
    // ASCII-only lowering that ignores the locale.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// True when another process holds the lock at path.
bool lockHeldElsewhere(const std::string& path) {
    QLockFile lock(QString::fromStdString(path));
    // tryLock(0) does not wait. Only LockFailedError means another holder; any other failure, such
    // as an unwritable folder, is not treated as held.
    if (lock.tryLock(0))
        return false; // released (and removed) again at once
    return lock.error() == QLockFile::LockFailedError;
}

} // namespace

CaptureCheck CheckCapture() {
    return {captureLibraryLoads(), processMayCapture()};
}

std::optional<ErrorMessage> CaptureCheckMessage(const CaptureCheck& check) {
    // The library is checked first, so a missing capture library is reported even when the capture
    // right is also missing.
    if (!check.libraryLoads)
        return ErrorMessage{"Error", "Can not find WinPcap!"};
    if (!check.mayCapture)
        return ErrorMessage{"Error", "QX-250VT QoS may not capture packets, so it cannot reach the "
                                     "tester.\nTo get the right, " +
                                         platform::captureRightsAdvice() +
                                         ".\n\nDo you want to run demo mode? (Without a "
                                         "tester, \"QX250VTQoSAP --demo\" starts it at once.)"};
    return std::nullopt;
}

// Demo is offered only when the right is missing; a missing library gets a plain error.
bool CaptureCheckOffersDemo(const CaptureCheck& check) {
    return check.libraryLoads && !check.mayCapture;
}

bool IsCaptureDriverInstalled() {
    const CaptureCheck c = CheckCapture();
    return c.libraryLoads && c.mayCapture;
}

InstanceLocks::InstanceLocks(const std::string& dir) : dir_(dir) {
    // Falls back from the given folder to the runtime folder, then to the temp folder.
    if (dir_.empty())
        dir_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString();
    if (dir_.empty())
        dir_ = std::filesystem::temp_directory_path().string();
}

std::string InstanceLocks::lockPath(const std::string& dir, const std::string& caption) {
    // Captions compare without regard to case.
    return dir + "/" + lowerCase(caption) + ".lock";
}

std::optional<ErrorMessage> InstanceLocks::acquire() {
    // The window lock is only probed, never kept: another holder blocks this start.
    if (lockHeldElsewhere(lockPath(dir_, "QX-250VT Window")))
        return ErrorMessage{"Note", "QX-250VT Window exists, please close it"};
    auto own = std::make_unique<QLockFile>(QString::fromStdString(lockPath(dir_, "QX-250VT QoS")));
    own->setStaleLockTime(0); // held for the whole run: only a dead owner makes it stale
    if (!own->tryLock(0)) {
        if (own->error() == QLockFile::LockFailedError)
            return ErrorMessage{"Note", "QX-250VT QoS already exists!"};
        // No lock file possible (unwritable folder): do not stop the user over it.
        return std::nullopt;
    }
    // Moved into own_ so the lock stays held as long as this object lives.
    own_ = std::move(own);
    return std::nullopt;
}

ConnectResult ConnectOrDemo(TesterApi& lib, bool demoOnly) {
    auto& info = APInfo();
    // Reset first, so each call decides the mode anew.
    info.DemoMode = 0;
    if (demoOnly) {
        info.DemoMode = 1;
        return ConnectResult::Demo;
    }
    char description[1024] = {};
    // Zero means no tester was detected; any answer but Yes, including the stderr box's No, quits.
    if (lib.DetectTorvoDevice(description) == 0) {
        if (showMessage("Warning", "QX-250VT not detected! Do you want to run demo mode?",
                        MessageButtons::YesNo) != MessageAnswer::Yes)
            return ConnectResult::Quit;
        info.DemoMode = 1;
    }
    // Connecting is skipped once the user has chosen demo after a failed detection.
    if (info.DemoMode == 0 && lib.ConnectToTorvoDevice() == 0) {
        if (showMessage("Warning", "Unable to connect to QX-250VT! Do you want to run demo mode?",
                        MessageButtons::YesNo) != MessageAnswer::Yes)
            return ConnectResult::Quit;
        info.DemoMode = 1;
    }
    return info.DemoMode ? ConnectResult::Demo : ConnectResult::Connected;
}

void InitShellFields(TesterApi& lib) {
    auto& info = APInfo();
    lib.Init(&qx::stats::RxPktCallback);
    for (auto& name : info.ReportFileName)
        name.clear();
    char version[64] = {};
    lib.GetAPIVerNum(version);
    // The last byte is forced to NUL, so a version string that fills the buffer still ends.
    version[sizeof version - 1] = '\0';
    info.APIVersion = version;
    info.ReleaseDate = kReleaseDate;
    info.APVersion = kAPVersion;
    std::error_code ec;
    std::string dir = std::filesystem::current_path(ec).string();
    // Trailing slashes are dropped so that StartPath can append "/cfg/..."; the root becomes "",
    // giving "/cfg/..." and not "//cfg/...". A failed current_path gives an empty path and so an
    // empty StartDir.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    info.StartDir = dir == "/" ? "" : dir;
    info.StopEvent.reset();
}

void LoadDemoDefaultsCore() {
    auto& info = APInfo();
    ApplyDemoDefaults(info.Cfg);
    // Both ports get media code 7, the same code the close sequence sets.
    info.Device.setMediaType(1, 7);
    info.Device.setMediaType(2, 7);
    info.TesterMAC = "00-80-C8-00-00-01";
    info.Device.setHwVersion("1.0");
}

bool FindTesterMAC() {
    for (const auto& a : qx::platform::listAdapters()) {
        const std::string& d = a.description;
        // Either description prefix marks a tester adapter; 34 is the length of the second prefix,
        // so compare matches it as a prefix as well. The first matching adapter wins.
        const bool tester = d.rfind("QX-250VT Ethernet Adapter", 0) == 0 ||
                            d.compare(0, 34, "ASIX AX88178 USB2.0 to Gigabit Eth") == 0;
        if (!tester)
            continue;
        // 18 bytes hold six two-digit groups, five dashes and the terminator: 12 + 5 + 1.
        char text[18];
        std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", a.mac[0], a.mac[1],
                      a.mac[2], a.mac[3], a.mac[4], a.mac[5]);
        APInfo().TesterMAC = text;
        return true;
    }
    return false;
}

std::optional<ErrorMessage> ReadDefaultCfgFile() {
    auto& info = APInfo();
    const CfgReadResult r = ReadCfgFile(StartPath("/cfg/testcfg.cfg"), info.Cfg);
    return r.error;
}

void InitialTesterQueries(TesterApi& lib) {
    lib.GetBoardStatus();
    lib.GetLinkStatus(1);
    lib.GetLinkStatus(2);
    lib.ChangeToPGMode();
}

} // namespace qx::app
