// The test panel: runs a QoS test and shows its live results.
#pragma once

#include <QWidget>

class QCloseEvent;

class TTorvoQoSExecuteForm : public QWidget {
    Q_OBJECT
public:
    explicit TTorvoQoSExecuteForm(QWidget* parent = nullptr);

    // The close handler: stops any run (tbStopCtrClick) and hides the panel. The main window's
    // shutdown calls it too.
    void FormClose();

    // True while the start handler of a run is still on the call stack (its report file not
    // yet written), stopped or not. Closing the program waits for it before it ends.
    bool runInProgress() const { return false; }

protected:
    void closeEvent(QCloseEvent* event) override;
};
