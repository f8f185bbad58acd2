/*
 * Shows the decoder's debug text in an MDI window. Creating the window turns the decoder's debug
 * logging on. appendPendingLines drains the shared debug log into a read-only, unwrapped text box.
 * The Stop/Show button toggles logging, and Clear empties the box.
 */
#include "stats/debug_form.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>

#include "shell/ap_info.h"
#include "shell/mdi_child.h"

TTorvsQoSDebugForm::TTorvsQoSDebugForm(QMdiArea* area, QWidget* parent) : QWidget(parent) {
    setObjectName("TTorvsQoSDebugForm");
    setWindowTitle("Debug Window");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Once kMaxLines lines are held, the oldest ones drop off, so a long run cannot grow the box
    // without limit.
    Memo1->setMaximumBlockCount(kMaxLines);
    Memo1->setGeometry(16, 16, 505, 489);
    btnDebug = new QPushButton("Stop", this);
    btnDebug->setObjectName("btnDebug");
    btnDebug->setGeometry(368, 520, 75, 25);
    btnClear = new QPushButton("Clear", this);
    btnClear->setObjectName("btnClear");
    btnClear->setGeometry(448, 520, 75, 25);
    connect(btnDebug, &QPushButton::clicked, this, &TTorvsQoSDebugForm::btnDebugClick);
    connect(btnClear, &QPushButton::clicked, this, &TTorvsQoSDebugForm::btnClearClick);
    // Logging starts on, matching the button's first text "Stop".
    qx::app::APInfo().DecoderInputs.setDebugLogOn(true);
    sub_ = qx::app::addLongLivedChild(area, this);
}

void TTorvsQoSDebugForm::appendPendingLines() {
    const auto lines = qx::app::APInfo().DebugLog.drain();
    for (const auto& line : lines)
        Memo1->appendPlainText(QString::fromStdString(line));
}

void TTorvsQoSDebugForm::btnDebugClick() {
    // The button text holds the state: "Stop" means logging is on.
    if (btnDebug->text() == "Stop") {
        btnDebug->setText("Show");
        DebugLogOn = 0;
    } else {
        btnDebug->setText("Stop");
        DebugLogOn = 1;
    }
    qx::app::APInfo().DecoderInputs.setDebugLogOn(DebugLogOn != 0);
}

void TTorvsQoSDebugForm::btnClearClick() {
    Memo1->clear();
}

QString TTorvsQoSDebugForm::text() const {
    return Memo1->toPlainText();
}
