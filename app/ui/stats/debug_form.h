// The debug log window: the lines the counter decoder appends, with Stop/Show and Clear.
#pragma once

#include <QWidget>

#include <cstdint>

class QMdiArea;
class QMdiSubWindow;
class QPlainTextEdit;
class QPushButton;

class TTorvsQoSDebugForm : public QWidget {
    Q_OBJECT
public:
    // Created hidden as a child of area; turns the decoder's debug block on.
    explicit TTorvsQoSDebugForm(QMdiArea* area, QWidget* parent = nullptr);

    // Moves every line waiting in the decoder's queue into the text (GUI thread), after a note
    // of how many the queue had to drop since the last time.
    void appendPendingLines();

    void btnDebugClick();
    void btnClearClick();

    bool debugLogOn() const { return DebugLogOn != 0; }
    QString text() const;
    QMdiSubWindow* subWindow() const { return sub_; }

    // Lines kept before the oldest are dropped, so a long run cannot exhaust memory.
    static constexpr int kMaxLines = 200000;

private:
    QPlainTextEdit* Memo1;
    QPushButton* btnDebug;
    QPushButton* btnClear;
    int16_t DebugLogOn = 1;
    uint64_t shownDropped_ = 0;
    QMdiSubWindow* sub_;
};
