// The start of the program that needs no window: the checks before any window exists, the
// connection or demo-mode choice, the shell fields of APInfo and the first tester queries.
#pragma once

#include <QLockFile>

#include <memory>
#include <optional>
#include <string>

#include "core/config/error_message.h"
#include "core/shell/tester_api.h"

namespace qx::app {

// Whether packets can be captured here: the capture library loads, and the process is root,
// holds CAP_NET_RAW, or may run the capture helper (a member of its group). The messages to
// show, in order; none when all is well.
struct CaptureCheck {
    bool libraryLoads = true;
    bool mayCapture = true;
};
CaptureCheck CheckCapture();
std::optional<ErrorMessage> CaptureCheckMessage(const CaptureCheck& check);
// Whether the message asks Yes or No to demo mode (the library loads, the rights are missing)
// rather than only saying why the program ends.
bool CaptureCheckOffersDemo(const CaptureCheck& check);
bool IsCaptureDriverInstalled();

// The two single-instance checks, as lock files in the user's runtime folder. Holds the
// program's own lock while it lives.
class InstanceLocks {
public:
    // dir: where the lock files live (the runtime folder when empty).
    explicit InstanceLocks(const std::string& dir = {});
    // The message that ends the start, or none; on none this instance holds its lock.
    std::optional<ErrorMessage> acquire();

    static std::string lockPath(const std::string& dir, const std::string& caption);

private:
    std::string dir_;
    std::unique_ptr<QLockFile> own_;
};

enum class ConnectResult { Connected, Demo, Quit };

// Detection and connection with the two demo-mode questions (through showMessage). Sets
// APInfo().DemoMode. demoOnly: demo mode at once, without looking for a tester.
ConnectResult ConnectOrDemo(TesterApi& lib, bool demoOnly = false);

// Torvo_SYS_Init with RxPktCallback, empty viewer slots, the version texts, StartDir (the
// current directory) and a fresh stop event.
void InitShellFields(TesterApi& lib);

// The shell's part of demo mode: demo configuration, media 7 on both ports, tester MAC and
// hardware version.
void LoadDemoDefaultsCore();

// TesterMAC from the first adapter that describes itself as the tester.
bool FindTesterMAC();

// Reads StartDir + "/cfg/testcfg.cfg"; a missing file changes nothing. The conversion error of
// a malformed file is returned for the caller to show.
std::optional<ErrorMessage> ReadDefaultCfgFile();

// Board status, link status of both ports, PG mode. Results ignored.
void InitialTesterQueries(TesterApi& lib);

} // namespace qx::app
