// QX250VTQoSAP: the QX-250VT QoS test program.
#include <QApplication>
#include <QFont>
#include <QIcon>

#include <exception>

#include "shell/main_form.h"
#include "shell/message_box.h"
#include "shell/program.h"
#include "shell/qt_message_box.h"
#include "shell/tester_api.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("QX-250VT QoS");
    QApplication::setWindowIcon(QIcon(":/shell/qx250vt.png"));
    // The windows' places and sizes are laid out for 11-pixel text.
    QFont font = QApplication::font();
    font.setPixelSize(11);
    QApplication::setFont(font);
    qx::app::QtMessageBox box;
    qx::app::setMessageBox(&box);

    int status = 1;
    try {
        qx::app::StartOptions options;
        options.programPath = QCoreApplication::applicationFilePath().toStdString();
        qx::app::StartedProgram program = qx::app::StartProgram(qx::app::realTesterApi(), options);
        status = program.exitStatus >= 0 ? program.exitStatus : QApplication::exec();
    } catch (const std::exception& e) {
        // Nothing is expected to throw; if something does, the user learns what before the end.
        qx::app::showMessage("Error", e.what());
    }
    qx::app::setMessageBox(nullptr);
    return status;
}
