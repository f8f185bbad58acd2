// The alarm window: a text list that can be cleared and saved.
#pragma once

#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QPushButton;

class TTorvoQoSAlarmForm : public QWidget {
    Q_OBJECT
public:
    explicit TTorvoQoSAlarmForm(QWidget* parent = nullptr);

    void btnSaveClick();
    void btnClearClick();
    void btnCloseClick();

    QPlainTextEdit* memo() const { return Memo1; }

    // Asks for the file name; a test replaces it. Empty saves nothing.
    using SaveChooser = std::function<QString(QWidget*, const QString& folder)>;
    static void setSaveChooser(SaveChooser chooser);

private:
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnClose = nullptr;
};
