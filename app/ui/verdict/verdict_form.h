// The QoS verdict window: the verdict of the test panel's current run or of a saved report, with
// per stream the offered, expected and measured receive line rates. It only reads: the run, the
// reports and the configuration stay as they are.
#pragma once

#include "core/verdict/qos_verdict.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace qx::cli {

// Where the window takes its figures from; the program fills these from its windows and APInfo.
struct VerdictSources {
    struct Run {
        qx::app::TestConfig config; // the run's own configuration
        QStringList reportLines;    // header lines and rows so far
    };
    std::function<std::optional<Run>()> currentRun; // none: no test panel or no run yet
    std::function<QStringList()> openReports;       // files open in saved report viewers
    std::function<qx::app::TestConfig()> currentConfig;
    std::function<QString(QWidget* parent)> chooseReport; // "" when cancelled
};

class TQoSVerdictForm : public QWidget {
    Q_OBJECT
public:
    explicit TQoSVerdictForm(VerdictSources sources, QWidget* parent = nullptr);

    // Fills the source list again (current run, open reports, "Other report...") and judges the
    // chosen one.
    void refreshSources();
    // Judges the chosen source with the chosen tolerance.
    void judge();

    QComboBox* cbSource;
    QDoubleSpinBox* edtTolerance;
    QPushButton *btnJudge, *btnClose;
    QTableWidget* grdStreams;
    QLabel* lblVerdict;
    QLabel* lblDetail;

private:
    void sourceChosen(int index);
    void showVerdict(const QosVerdict& v);
    void showError(const QString& text);

    VerdictSources sources_;
    QString otherReport_;
};

} // namespace qx::cli
