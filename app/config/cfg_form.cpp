/*
 * Creates the configuration window as a QWidget with its object name and window title.
 */
#include "config/cfg_form.h"

TTorvoQoSCfgForm::TTorvoQoSCfgForm(QWidget* parent) : QWidget(parent) {
    setObjectName("TTorvoQoSCfgForm");
    setWindowTitle("Set Test Configuration");
}

void TTorvoQoSCfgForm::CfgToForm() {}

void TTorvoQoSCfgForm::setRxBandwidthText(const QString& /*text*/) {}
