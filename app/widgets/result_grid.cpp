// Result grids.
#include "widgets/result_grid.h"

#include <QHeaderView>

namespace qx::app {

// The row count is one more than rowHeaders, for header row 0; the column count equals
// columnHeaders, whose first entry heads the corner cell above the row headers.
ResultGrid::ResultGrid(const QStringList& columnHeaders, const QStringList& rowHeaders,
                       QWidget* parent)
    : QTableWidget(static_cast<int>(rowHeaders.size()) + 1, static_cast<int>(columnHeaders.size()),
                   parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont grid;
    grid.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans")});
    grid.setPointSize(8);
    setFont(grid);
    verticalHeader()->setMinimumSectionSize(10);
    QFont bold = font();
    bold.setBold(true);
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c) {
            auto* item = new QTableWidgetItem;
            // With only ItemIsEnabled set, cells can be neither selected nor edited, matching the
            // edit and selection settings above.
            item->setFlags(Qt::ItemIsEnabled);
            if (r == 0 || c == 0) {
                item->setText(r == 0 ? columnHeaders[c] : rowHeaders[r - 1]);
                item->setFont(bold);
                item->setTextAlignment(Qt::AlignCenter);
                item->setBackground(palette().button());
            } else {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                item->setBackground(Qt::white);
            }
            setItem(r, c, item);
        }
    // A click on header row 0 is passed on as well, and a click on a row header gives that row.
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int) { emit rowClicked(row); });
}

void ResultGrid::setCell(int column, int row, const QString& text) {
    // Text that has not changed is not set again, so repeated updates with the same values leave
    // the item untouched.
    if (QTableWidgetItem* i = item(row, column); i && i->text() != text)
        i->setText(text);
}

QString ResultGrid::cell(int column, int row) const {
    const QTableWidgetItem* i = item(row, column);
    return i ? i->text() : QString();
}

void ResultGrid::highlightRow(int row) {
    // Header cells keep their button colour; a row of 0 or one past the last row leaves every data
    // cell white.
    for (int r = 1; r < rowCount(); ++r)
        for (int c = 1; c < columnCount(); ++c)
            item(r, c)->setBackground(r == row ? kHighlight : QColor(Qt::white));
}

} // namespace qx::app
