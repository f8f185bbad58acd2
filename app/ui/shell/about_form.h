// The about window: program, library and hardware versions; "v" shows the debug version.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TTorvoQoSAboutForm : public QWidget {
    Q_OBJECT
public:
    explicit TTorvoQoSAboutForm(QWidget* parent = nullptr);

    // Fills the version lines from APInfo as they are now.
    void FormShow();
    // Only a lower-case "v" acts: it shows or hides the debug version line.
    void FormKeyPress(const QString& text);
    void btnOkClick();

    QString versionText() const;
    bool debugLineShown() const;
    QString debugLine() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* Label1;
    QPlainTextEdit* Memo1;
    QLabel* lblDebug;
    QPushButton* btnOk;
};
