// QX250VTQoSAP: the QX-250VT QoS test program.
#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QIcon>

#include <exception>

#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"
#include "core/shell/termination_signals.h"
#include "core/shell/tester_api.h"
#include "ui/shell/main_form.h"
#include "ui/shell/program.h"
#include "widgets/qt_message_box.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("QX-250VT QoS");
    QApplication::setApplicationVersion(qx::app::kAPVersion);
    QApplication::setWindowIcon(QIcon(":/shell/qx250vt.png"));
    // The windows' places and sizes are laid out for 11-pixel text.
    QFont font = QApplication::font();
    font.setPixelSize(11);
    QApplication::setFont(font);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "QoS tests of a switch with the QX-250VT Ethernet tester. Files live in the working "
        "folder: cfg/, Log/, Plot/ and Alarm/.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({"demo", "Run in demo mode at once, without looking for a tester."});
    parser.process(app);

    qx::app::QtMessageBox box;
    qx::app::setMessageBox(&box);

    // SIGTERM or SIGHUP: close as the user would; before the window is up, end the start.
    bool started = false;
    bool closeRequested = false;
    qx::app::TerminationSignals termination([&] {
        if (started) {
            if (TTorvoQoSMainForm* main = TTorvoQoSMainForm::instance())
                main->requestClose();
            return;
        }
        closeRequested = true;
        QCoreApplication::exit(1); // ends a message box that waits for an answer
    });

    int status = 1;
    try {
        qx::app::StartOptions options;
        options.demo = parser.isSet("demo");
        qx::app::StartedProgram program = qx::app::StartProgram(qx::app::realTesterApi(), options);
        started = true;
        if (program.exitStatus >= 0) {
            status = program.exitStatus;
        } else if (closeRequested) {
            // The close sequence ends the process in normal mode; demo mode returns here.
            program.mainForm->close();
            status = 0;
        } else {
            status = QApplication::exec();
        }
    } catch (const std::exception& e) {
        // Nothing is expected to throw; if something does, the user learns what before the end.
        qx::app::showMessage("Error", e.what());
    }
    qx::app::setMessageBox(nullptr);
    return status;
}
