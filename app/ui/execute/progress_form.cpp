/*
 * Shows a progress bar in an MDI child window during a long sequence of steps. Between
 * ShowProgress and CloseProgress, the main window's commands are blocked through the callback
 * passed at construction. ShowProgress sets the bar's range and places the window. Each
 * StepProgress moves the bar, retitles the window and pumps events, so the change paints before
 * the next blocking step. ShowSecondsLeft puts a countdown on the bar, which the next step or the
 * close clears. The sub-window is created once and only hidden on close, so the same sub_ serves
 * every later ShowProgress.
 */
#include "ui/execute/progress_form.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QVBoxLayout>

#include "core/shell/child_places.h"
#include "widgets/mdi_child.h"

TTorvoQoSProgressBarForm::TTorvoQoSProgressBarForm(QMdiArea* area,
                                                   std::function<void(bool)> blockCommands,
                                                   QWidget* parent)
    : QWidget(parent), blockCommands_(std::move(blockCommands)) {
    setObjectName("TTorvoQoSProgressBarForm");
    setWindowTitle(qx::app::kPlaceProgress.caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setTextVisible(false);
    layout->addWidget(ProgressBar1);
    sub_ = qx::app::addLongLivedChild(area, this);
    // Only the steps end it: no close button.
    sub_->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint);
}

void TTorvoQoSProgressBarForm::ShowProgress(int left, int top, int width, int height, int maximum) {
    ProgressBar1->setRange(0, maximum);
    // Resetting to 0 stops a reused window from starting at the previous run's last position.
    ProgressBar1->setValue(0);
    qx::app::showChildAt(sub_, {nullptr, left, top, width, height});
    // An empty callback is allowed; then nothing is blocked or unblocked.
    if (blockCommands_)
        blockCommands_(true);
}

void TTorvoQoSProgressBarForm::StepProgress(int position, const QString& text) {
    ShowSecondsLeft(0);
    ProgressBar1->setValue(position);
    setWindowTitle(text);
    QCoreApplication::processEvents();
}

void TTorvoQoSProgressBarForm::ShowSecondsLeft(int seconds) {
    // For example, 12 gives "12 s left" on the bar. Zero or a negative count gives an empty format
    // and hides the text altogether.
    ProgressBar1->setFormat(seconds > 0 ? QStringLiteral("%1 s left").arg(seconds) : QString());
    ProgressBar1->setTextVisible(seconds > 0);
}

QString TTorvoQoSProgressBarForm::barText() const {
    // Gives the bar's text only while it is visible, so callers get an empty string when no
    // countdown is showing.
    return ProgressBar1->isTextVisible() ? ProgressBar1->text() : QString();
}

void TTorvoQoSProgressBarForm::CloseProgress() {
    // The countdown is cleared before hiding, so the next ShowProgress does not open with a stale
    // seconds text.
    ShowSecondsLeft(0);
    sub_->hide();
    if (blockCommands_)
        blockCommands_(false);
}

int TTorvoQoSProgressBarForm::position() const {
    return ProgressBar1->value();
}

int TTorvoQoSProgressBarForm::maximum() const {
    return ProgressBar1->maximum();
}
