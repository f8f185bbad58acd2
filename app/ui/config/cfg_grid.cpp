/*
 * Builds the stream grid as a fixed table of kStreamCount rows by kCfgColumnCount columns: a
 * read-only stream-number column, check box cells for Enable and With VLAN, and digit-only text
 * cells. Rows are addressed 1-based through cell(), which maps to the table's 0-based rows. row()
 * and rows() read the cells into StreamRowText, setRow() and setRows() write them back, and
 * applyCellRules() sets each cell's flags and colour from CellEditable and CellGreyed on the row's
 * current values. updating_ is raised around programmatic writes, so only other changes to the two
 * check box columns raise checkBoxClicked.
 */
#include "ui/config/cfg_grid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

namespace qx::app {

namespace {

const char* const kHeaders[kCfgColumnCount] = {
    "Stream #", "Enable", "With VLAN", "VID  (0 ~ 4095)", "CoS (0 ~ 7)", "Length", "Frame Gap"};

// Editors of the text cells take digits and blanks only, up to the column's length; typed and
// pasted text alike.
class DigitDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // CellMaxDigits gives the column's digit limit; where it is zero or less, the default
        // editor is kept with no limit or validator.
        const int digits = CellMaxDigits(index.column());
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        // qobject_cast yields null when the default editor is not a QLineEdit, and such editors
        // are returned untouched.
        if (auto* edit = qobject_cast<QLineEdit*>(w); edit && digits > 0) {
            edit->setMaxLength(digits);
            // The validator is parented to the editor, so it goes with it. With digits 4 the
            // pattern is "[0-9 ]{0,4}", which accepts empty text and up to four digits or blanks.
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9 ]{0,%1}").arg(digits)), edit));
        }
        return w;
    }
};

} // namespace

CfgGrid::CfgGrid(QWidget* parent) : QTableWidget(kStreamCount, kCfgColumnCount, parent) {
    setObjectName(QStringLiteral("ASGCfg"));
    setItemDelegate(new DigitDelegate(this));
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setFixedHeight(kRowHeight);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets a typed key start editing a cell without a double click first.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrap(false);
    for (int c = 0; c < kCfgColumnCount; ++c) {
        setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromLatin1(kHeaders[c])));
        setColumnWidth(c, kColumnWidths[c]);
    }
    updating_ = true;
    for (int r = 1; r <= kStreamCount; ++r) {
        // Column 0 is fixed: the stream number on a header-coloured cell.
        auto* label = new QTableWidgetItem(QString::number(r));
        label->setFlags(Qt::ItemIsEnabled);
        label->setTextAlignment(Qt::AlignCenter);
        label->setBackground(palette().button());
        setItem(r - 1, ColStream, label);
        for (int c = ColEnable; c < kCfgColumnCount; ++c) {
            auto* it = new QTableWidgetItem;
            // Columns up to ColVlan get check boxes; the rest hold text, right-aligned like
            // numbers.
            if (c <= ColVlan)
                it->setCheckState(Qt::Unchecked);
            else
                it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setItem(r - 1, c, it);
        }
    }
    updating_ = false;
    // Runs before the itemChanged connection below, so setting the first flags and colours raises
    // no checkBoxClicked.
    applyCellRules();
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        // The column test drops text edits; the row is passed 1-based, as cell() takes it.
        if (!updating_ && (it->column() == ColEnable || it->column() == ColVlan))
            emit checkBoxClicked(it->column(), it->row() + 1);
    });
}

QSize CfgGrid::fullSize() const {
    int w = 2 * frameWidth();
    for (int c = 0; c < kCfgColumnCount; ++c)
        w += columnWidth(c);
    // The height counts the header row too: for eight streams, 9 × 21 = 189 pixels plus two frame
    // widths.
    return {w, 2 * frameWidth() + kRowHeight * (kStreamCount + 1)};
}

StreamRowText CfgGrid::row(int r) const {
    StreamRowText v;
    // Only Qt::Checked counts as on; a partly checked state reads as off.
    v.enable = cell(r, ColEnable)->checkState() == Qt::Checked;
    v.vlan = cell(r, ColVlan)->checkState() == Qt::Checked;
    for (int c = ColVid; c <= ColFrameGap; ++c)
        *v.text(c) = cell(r, c)->text().toStdString();
    return v;
}

StreamRows CfgGrid::rows() const {
    StreamRows v;
    for (int r = 1; r <= kStreamCount; ++r)
        v[r - 1] = row(r);
    return v;
}

void CfgGrid::setRow(int r, const StreamRowText& values) {
    // The previous flag is restored rather than cleared, so a call made while updating_ is already
    // raised keeps it raised.
    const bool was = updating_;
    updating_ = true;
    cell(r, ColEnable)->setCheckState(values.enable ? Qt::Checked : Qt::Unchecked);
    cell(r, ColVlan)->setCheckState(values.vlan ? Qt::Checked : Qt::Unchecked);
    for (int c = ColVid; c <= ColFrameGap; ++c) {
        const QString text = QString::fromStdString(*values.text(c));
        // Unchanged texts are not rewritten, so they raise no itemChanged and keep the cell as it
        // is.
        if (cell(r, c)->text() != text)
            cell(r, c)->setText(text);
    }
    updating_ = was;
}

void CfgGrid::setRows(const StreamRows& values) {
    for (int r = 1; r <= kStreamCount; ++r)
        setRow(r, values[r - 1]);
}

void CfgGrid::applyCellRules(int r, int first, int last) {
    const bool was = updating_;
    updating_ = true;
    // The row's values are read once, so every cell in the range is judged against the same state.
    const StreamRowText v = row(r);
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    const QColor black = palette().color(QPalette::Active, QPalette::Text);
    // The range is clamped to the editable columns, so the stream-number column is never touched;
    // the default first of ColVlan leaves the Enable column's flags alone.
    for (int c = std::max(first, int(ColEnable)); c <= std::min(last, int(ColFrameGap)); ++c) {
        QTableWidgetItem* it = cell(r, c);
        const bool editable = CellEditable(c, v);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (editable)
            flags |= c <= ColVlan ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
        it->setFlags(flags);
        if (c >= ColVid)
            it->setForeground(CellGreyed(c, v) ? grey : black);
    }
    updating_ = was;
}

void CfgGrid::applyCellRules() {
    // Every row and every column from Enable to Frame Gap.
    for (int r = 1; r <= kStreamCount; ++r)
        applyCellRules(r, ColEnable, ColFrameGap);
}

} // namespace qx::app
