// The start sequence of the program, from the checks to the running main window.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/shell/startup.h"
#include "core/shell/tester_api.h"

class TTorvoQoSMainForm;

namespace qx::app {

class InstanceLocks;

struct StartOptions {
    std::string lockDir; // empty: the user's runtime folder
    bool checkCapture = true;
    std::optional<CaptureCheck> capture; // tests: this result instead of the host's
    bool demo = false;                   // demo mode without looking for a tester
};

// What the start left running; exitStatus is set when the start ended the process.
struct StartedProgram {
    int exitStatus = -1;
    std::unique_ptr<TTorvoQoSMainForm> mainForm;
    std::unique_ptr<InstanceLocks> locks;
    ~StartedProgram();
    StartedProgram();
    StartedProgram(StartedProgram&&) noexcept;
    StartedProgram& operator=(StartedProgram&&) noexcept;
};

// Needs a QApplication. Registers the library's message pump and message box, checks capture
// and instances, shows the splash, creates the windows, connects (or asks for demo mode),
// shows the main window. Without capture rights it offers demo mode. On a failed check or a No
// to demo mode nothing stays open and exitStatus is 1.
StartedProgram StartProgram(TesterApi& lib, const StartOptions& options);

} // namespace qx::app
