// The configuration window: edits the test configuration block.
#pragma once

#include <QString>
#include <QWidget>

class TTorvoQoSCfgForm : public QWidget {
    Q_OBJECT
public:
    explicit TTorvoQoSCfgForm(QWidget* parent = nullptr);

    // Moves the test configuration block of APInfo into the controls.
    void CfgToForm();
    // The receive bandwidth label (lblRxBW), e.g. "50Mb/sec" in demo mode.
    void setRxBandwidthText(const QString& text);
};
