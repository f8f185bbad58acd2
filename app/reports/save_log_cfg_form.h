// The log-saving dialog: EnableSaveLog and SaveLogInterval of the GUI settings.
#pragma once

#include <QWidget>

class TTorvoQoSLogCfgForm : public QWidget {
    Q_OBJECT
public:
    explicit TTorvoQoSLogCfgForm(QWidget* parent = nullptr);
};
