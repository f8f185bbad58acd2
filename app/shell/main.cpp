// QX250VTQoSAP: the QX-250VT QoS test program.
#include <QApplication>
#include <QFont>
#include <QIcon>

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

    qx::app::StartOptions options;
    options.programPath = QCoreApplication::applicationFilePath().toStdString();
    qx::app::StartedProgram program = qx::app::StartProgram(qx::app::realTesterApi(), options);
    if (program.exitStatus >= 0)
        return program.exitStatus;
    const int status = QApplication::exec();
    qx::app::setMessageBox(nullptr);
    return status;
}
