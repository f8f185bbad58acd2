/*
 * The test panel widget; a close, from the window or from FormClose, hides the panel and its
 * parent widget when it has one.
 */
#include "execute/execute_form.h"

#include <QCloseEvent>

TTorvoQoSExecuteForm::TTorvoQoSExecuteForm(QWidget* parent) : QWidget(parent) {
    setObjectName("TTorvoQoSExecuteForm");
    setWindowTitle("Test Panel");
}

void TTorvoQoSExecuteForm::FormClose() {
    if (parentWidget())
        parentWidget()->hide();
    hide();
}

void TTorvoQoSExecuteForm::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}
