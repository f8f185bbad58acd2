// The progress window: a bar and a caption that names the current step of a long sequence.
// While it is shown the main window takes no commands.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QProgressBar;

class TTorvoQoSProgressBarForm : public QWidget {
    Q_OBJECT
public:
    // blockCommands(true) while shown, (false) once closed: set by the main window.
    TTorvoQoSProgressBarForm(QMdiArea* area, std::function<void(bool)> blockCommands,
                             QWidget* parent = nullptr);

    void ShowProgress(int left, int top, int width, int height, int maximum);
    // Position, caption, and a repaint before the next (blocking) step.
    void StepProgress(int position, const QString& text);
    // The seconds a step's fixed wait still lasts, on the bar (0: none); a new step clears it.
    void ShowSecondsLeft(int seconds);
    QString barText() const;
    // Hides the window and gives the main window its commands back.
    void CloseProgress();

    int position() const;
    int maximum() const;
    QMdiSubWindow* subWindow() const { return sub_; }

private:
    QProgressBar* ProgressBar1;
    QMdiSubWindow* sub_;
    std::function<void(bool)> blockCommands_;
};
