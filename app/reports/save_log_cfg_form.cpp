/*
 * Creates the log-saving window, giving it only an object name and a title.
 */
#include "reports/save_log_cfg_form.h"

TTorvoQoSLogCfgForm::TTorvoQoSLogCfgForm(QWidget* parent) : QWidget(parent) {
    setObjectName("TTorvoQoSLogCfgForm");
    setWindowTitle("Save Log Configuration");
}
