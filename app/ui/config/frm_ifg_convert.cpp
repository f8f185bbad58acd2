/*
 * Builds the converter frame, fills it from its IfgConverter, and sends each user action to that
 * model, followed by showModel() to mirror the result. Choosing a unit in cbUnit or in the "V"
 * menu selects that unit; the "V" button refreshes the rate list before the menu opens; a typed
 * rate is applied when cbRate loses focus or on Enter, both caught by the event filter.
 * showModel() blocks the combo boxes' signals while it refills them, so its own writes do not loop
 * back into cbUnitChange.
 */
#include "ui/config/frm_ifg_convert.h"

#include "core/shell/message_box.h"
#include "widgets/place.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

namespace qx::app {

namespace {

// Places and sizes of the frame and its controls.
constexpr Place kPlaces[] = {
    {"frmIFGCvt", 0, 0, 186, 52}, {"Label1", 2, 5, 36, 18},    {"cbUnit", 40, 2, 120, 22},
    {"Label2", 2, 31, 36, 18},    {"cbRate", 40, 28, 120, 22}, {"btInfo", 162, 28, 22, 22},
};

} // namespace

TfrmIFGConvert::TfrmIFGConvert(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("frmIFGCvt"));
    Label1 = new QLabel(QStringLiteral("Unit:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Rate:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    cbUnit = new QComboBox(this);
    cbUnit->setObjectName(QStringLiteral("cbUnit"));
    for (std::string_view unit : IfgConverter::unitTexts())
        cbUnit->addItem(QString::fromLatin1(unit.data(), static_cast<qsizetype>(unit.size())));
    cbRate = new QComboBox(this);
    cbRate->setObjectName(QStringLiteral("cbRate"));
    // Editable so a rate can be typed; with no completer and NoInsert, typed text is neither
    // completed nor added to the list.
    cbRate->setEditable(true);
    cbRate->setCompleter(nullptr);
    cbRate->setInsertPolicy(QComboBox::NoInsert);
    cbRate->setMaxVisibleItems(IfgConverter::kRowCount + 1);
    btInfo = new QPushButton(QStringLiteral("V"), this);
    btInfo->setObjectName(QStringLiteral("btInfo"));
    pmInfo = new QMenu(this);
    pmInfo->setObjectName(QStringLiteral("pmInfo"));
    // Each action's name carries its unit index, which itmInfoOnClick reads back.
    for (int i = 0; i < IfgConverter::kUnitCount; ++i) {
        itmInfo[i] = pmInfo->addAction(QString());
        itmInfo[i]->setObjectName(QStringLiteral("itmInfo%1").arg(i));
    }
    lbVersion = new QLabel(QStringLiteral("1.0"), this);
    lbVersion->hide();
    Label1->setBuddy(cbUnit);
    Label2->setBuddy(cbRate);
    placeControls(this, kPlaces);

    // The filter sees cbRate's focus and key events before the combo box does.
    cbRate->installEventFilter(this);
    connect(cbUnit, &QComboBox::currentIndexChanged, this, &TfrmIFGConvert::cbUnitChange);
    connect(btInfo, &QPushButton::clicked, this, &TfrmIFGConvert::btInfoClick);
    connect(pmInfo, &QMenu::triggered, this, &TfrmIFGConvert::itmInfoOnClick);
    showModel();
}

void TfrmIFGConvert::showModel() {
    // Blocks signals until showModel returns, covering the clear and refill of cbRate as well as
    // the unit index.
    const QSignalBlocker unitBlock(cbUnit);
    const QSignalBlocker rateBlock(cbRate);
    cbUnit->setCurrentIndex(model_.unitIndex());
    cbRate->clear();
    for (const std::string& item : model_.rateItems())
        cbRate->addItem(QString::fromStdString(item));
    cbRate->setCurrentIndex(model_.rateIndex());
    const auto& captions = model_.infoCaptions();
    for (int i = 0; i < IfgConverter::kUnitCount; ++i)
        itmInfo[i]->setText(QString::fromStdString(captions[i]));
}

void TfrmIFGConvert::cbUnitChange(int index) {
    model_.selectUnit(index);
    showModel();
}

void TfrmIFGConvert::cbRateExit() {
    const std::string text = cbRate->currentText().toStdString();
    // Empty text leaves the model and the controls unchanged.
    if (text.empty())
        return;
    // On error the message is shown and the controls are not refreshed, so the typed text stays
    // for correcting.
    if (const std::optional<ErrorMessage> error = model_.ApplyEntry(text)) {
        showMessage(*error);
        return;
    }
    showModel();
}

void TfrmIFGConvert::btInfoClick() {
    // The list is refreshed first, so the menu's captions match the current setting.
    model_.RefreshRateList();
    showModel();
    pmInfo->popup(QCursor::pos());
}

void TfrmIFGConvert::itmInfoOnClick(QAction* item) {
    // The unit is the digit after "itmInfo" in the item's name.
    const QString name = item->objectName();
    bool ok = false;
    // For "itmInfo3", mid(7) gives "3" and unit 3; a name with no number after the prefix is
    // ignored.
    const int unit = name.mid(QStringLiteral("itmInfo").size()).toInt(&ok);
    if (!ok)
        return;
    model_.selectUnit(unit);
    showModel();
}

bool TfrmIFGConvert::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cbRate) {
        // Opening the drop-down list takes the focus for a moment; that is not leaving.
        if (event->type() == QEvent::FocusOut &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            cbRateExit();
        // A focus-out is not consumed; it still reaches the base filter below.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                cbRateExit();
                // Returning true consumes Enter, so the combo box does not also process it.
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace qx::app
