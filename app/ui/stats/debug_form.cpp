/*
 * A debug log window: a read-only, unwrapped text view capped at kMaxLines blocks.
 * appendPendingLines fills it from the debug queue in APInfo. The Stop/Show button keeps
 * DebugLogOn and the decoder's debug flag in step. The constructor turns that flag on and
 * registers the window as a long-lived MDI child.
 */
#include "ui/stats/debug_form.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/shell/ap_info.h"
#include "widgets/mdi_child.h"
#include "widgets/place.h"

namespace {

// Places as designed.
constexpr qx::app::Place kPlaces[] = {
    {"Memo1", 16, 16, 505, 489},
    {"btnDebug", 368, 520, 75, 25},
    {"btnClear", 448, 520, 75, 25},
};

} // namespace

TTorvsQoSDebugForm::TTorvsQoSDebugForm(QMdiArea* area, QWidget* parent) : QWidget(parent) {
    setObjectName("TTorvsQoSDebugForm");
    setWindowTitle("Debug Window");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Past the cap, the oldest blocks are removed as new ones arrive.
    Memo1->setMaximumBlockCount(kMaxLines);
    btnDebug = new QPushButton("Stop", this);
    btnDebug->setObjectName("btnDebug");
    btnClear = new QPushButton("Clear", this);
    btnClear->setObjectName("btnClear");
    qx::app::placeControls(this, kPlaces);
    connect(btnDebug, &QPushButton::clicked, this, &TTorvsQoSDebugForm::btnDebugClick);
    connect(btnClear, &QPushButton::clicked, this, &TTorvsQoSDebugForm::btnClearClick);
    // Matches the initial DebugLogOn of 1 and the "Stop" caption.
    qx::app::APInfo().DecoderInputs.setDebugLogOn(true);
    sub_ = qx::app::addLongLivedChild(area, this);
}

void TTorvsQoSDebugForm::appendPendingLines() {
    auto& queue = qx::app::APInfo().DebugLog;
    const auto lines = queue.drain();
    // The queue drops its oldest lines when this window falls behind: say where and how many.
    const uint64_t dropped = queue.droppedLines();
    // droppedLines is compared with the total already reported; with 500 shown and 800 now, the
    // note says 300 and 800 is remembered.
    if (dropped > shownDropped_) {
        Memo1->appendPlainText(QString("(%1 lines dropped here: the window fell behind)")
                                   .arg(dropped - shownDropped_));
        shownDropped_ = dropped;
    }
    // The drop note is written even when no new lines arrived.
    if (lines.empty())
        return;
    // One append for the whole batch: a long backlog is shown at once.
    QStringList batch;
    batch.reserve(static_cast<qsizetype>(lines.size()));
    for (const auto& line : lines)
        batch << QString::fromStdString(line);
    Memo1->appendPlainText(batch.join('\n'));
}

void TTorvsQoSDebugForm::btnDebugClick() {
    // The caption holds the state: "Stop" means logging is on, so a click turns it off and offers
    // "Show".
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
