// The QoS verdict window: the verdict of the test panel's current run or of a saved report under
// a DUT profile the user picks, with per stream the offered, expected and measured receive line
// rates (and its queue under a profile other than the default). It only reads: the run, the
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
    // The DUT profile last chosen (a built-in name or a file, "" the default), and where a new
    // choice is kept for the next start.
    std::function<QString()> savedProfile;
    std::function<void(const QString&)> saveProfile;
    std::function<QString(QWidget* parent)> chooseProfile; // a profile file; "" when cancelled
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
    QComboBox* cbProfile; // built-in names, a chosen file, "Profile file..."
    QLabel* lblProfile;   // the profile the verdict is judged under, in words

    // The profile judged under: a built-in name or a file.
    const QString& profile() const { return profile_; }

private:
    void sourceChosen(int index);
    void fillProfiles();
    void profileChosen(int index);
    void showVerdict(const QosVerdict& v);
    void showError(const QString& text);

    VerdictSources sources_;
    QString otherReport_;
    QString profile_;
};

} // namespace qx::cli
