// A string grid as the result tables use it: row 0 and column 0 are fixed bold headers, data
// cells are right-aligned and read-only, and one row can be highlighted.
#pragma once

#include <QColor>
#include <QStringList>
#include <QTableWidget>

namespace qx::app {

class ResultGrid : public QTableWidget {
    Q_OBJECT
public:
    static inline const QColor kHighlight = QColor::fromRgb(0xDA, 0xEC, 0xFE); // 16706778

    // columnHeaders: row 0 from column 0 on; rowHeaders: column 0 from row 1 on.
    ResultGrid(const QStringList& columnHeaders, const QStringList& rowHeaders,
               QWidget* parent = nullptr);

    // Data cell (row >= 1, column >= 1).
    void setCell(int column, int row, const QString& text);
    QString cell(int column, int row) const;
    // Data cells white, those of `row` highlighted (row 0: none).
    void highlightRow(int row);

signals:
    // A click on any cell of a row, as the grid's click-cell event gives it.
    void rowClicked(int row);
};

} // namespace qx::app
