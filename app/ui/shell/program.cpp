/*
 * Runs the start in a fixed order: capture check, with a possible switch to demo mode; instance
 * locks; splash; library hooks; main window; connection or demo; long-lived windows; maximised
 * show. The StartedProgram it returns owns the main window and the locks. Every early return sets
 * exitStatus to 1 and resets whatever it had already created, so nothing stays open.
 */
#include "ui/shell/program.h"

#include <QApplication>
#include <QScreen>
#include <QThread>

#include <cstdio>

#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"
#include "core/shell/report_bridge.h"
#include "core/shell/startup.h"
#include "core/shell/waits.h"
#include "ui/shell/main_form.h"
#include "ui/shell/startup_form.h"
#include "ui/stats/debug_form.h"
#include "ui/stats/info_form.h"

namespace qx::app {
namespace {

// Handed to the library as its message pump; it only forwards to PumpMessages.
void pumpForLibrary() {
    PumpMessages();
}

// Handed to the library as its message box; a null text or caption becomes an empty string.
void libraryMessage(const char* text, const char* caption) {
    // Only the GUI thread may show a window.
    if (QThread::currentThread() != qApp->thread()) {
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
        return;
    }
    showMessage(caption ? caption : "", text ? text : "");
}

} // namespace

StartedProgram::StartedProgram() = default;
StartedProgram::~StartedProgram() = default;
StartedProgram::StartedProgram(StartedProgram&&) noexcept = default;
StartedProgram& StartedProgram::operator=(StartedProgram&&) noexcept = default;

StartedProgram StartProgram(TesterApi& lib, const StartOptions& options) {
    StartedProgram p;
    // Demo mode captures nothing: no rights needed.
    bool demo = options.demo;
    if (options.checkCapture && !demo) {
        const CaptureCheck check = options.capture.value_or(CheckCapture());
        if (auto msg = CaptureCheckMessage(check)) {
            // Without rights a user can still look around: the message offers demo mode.
            const bool offersDemo = CaptureCheckOffersDemo(check);
            const MessageAnswer answer =
                showMessage(*msg, offersDemo ? MessageButtons::YesNo : MessageButtons::Ok);
            // An Ok-only message, or any answer but Yes, ends the start before any lock is taken.
            if (!offersDemo || answer != MessageAnswer::Yes) {
                p.exitStatus = 1;
                return p;
            }
            demo = true;
        }
    }
    p.locks = std::make_unique<InstanceLocks>(options.lockDir);
    // acquire returns a message only on failure; the locks are then dropped so none stays held.
    if (auto msg = p.locks->acquire()) {
        showMessage(*msg);
        p.exitStatus = 1;
        p.locks.reset();
        return p;
    }

    // The splash deletes itself when closed, so each later exit path closes it instead of deleting
    // it.
    auto* splash = new TTorvoQosStartupForm;
    splash->show();
    splash->repaint();
    // Lets the splash paint before the connection attempt below can hold up the event loop.
    QCoreApplication::processEvents();

    // The hooks are in place before the main window exists and before ConnectOrDemo runs.
    lib.SetMessagePump(&pumpForLibrary);
    lib.SetMessageBox(&libraryMessage);
    InstallReportDispatch();

    p.mainForm = std::make_unique<TTorvoQoSMainForm>(lib);
    if (ConnectOrDemo(lib, demo) == ConnectResult::Quit) {
        splash->close();
        p.mainForm.reset();
        p.locks.reset();
        p.exitStatus = 1;
        return p;
    }
    InitShellFields(lib);

    TTorvoQoSMainForm* main = p.mainForm.get();
    main->CreateProgramWindows();
    // Maximised; the size also where no window manager maximises it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        main->setGeometry(screen->availableGeometry());
    main->showMaximized();
    // FormShow runs after the window is shown and before the splash goes away.
    main->FormShow();
    splash->close();
    return p;
}

} // namespace qx::app
