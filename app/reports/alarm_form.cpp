/*
 * Creates the alarm report window, giving it only an object name and a title.
 */
#include "reports/alarm_form.h"

TTorvoQoSAlarmForm::TTorvoQoSAlarmForm(QWidget* parent) : QWidget(parent) {
    setObjectName("TTorvoQoSAlarmForm");
    setWindowTitle("Alarm Report");
}
