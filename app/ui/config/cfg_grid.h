// The configuration window's stream grid: eight rows of Enable and With VLAN check boxes and
// VID, CoS, Length and Frame Gap texts, with the cell rules of cfg_form_rules.h.
#pragma once

#include "core/config/cfg_form_rules.h"

#include <QTableWidget>

namespace qx::app {

class CfgGrid : public QTableWidget {
    Q_OBJECT

public:
    static constexpr int kColumnWidths[kCfgColumnCount] = {64, 47, 70, 94, 69, 53, 71};
    static constexpr int kRowHeight = 21;

    explicit CfgGrid(QWidget* parent = nullptr);

    // Grid row r (1..8) is stream r.
    StreamRowText row(int r) const;
    StreamRows rows() const;
    // Writes the texts and check boxes without raising checkBoxClicked.
    void setRow(int r, const StreamRowText& values);
    void setRows(const StreamRows& values);
    // Makes the cells of row r in columns [first, last] editable or read-only and greyed.
    void applyCellRules(int r, int first = ColVlan, int last = ColFrameGap);
    void applyCellRules();

    // Cell of grid row r (1..8) and column c (0..6).
    QTableWidgetItem* cell(int r, int c) const { return item(r - 1, c); }

    // Width and height that show every column and row without scrolling.
    QSize fullSize() const;

signals:
    // The user toggled the check box in column 1 or 2 of grid row r.
    void checkBoxClicked(int column, int r);

private:
    bool updating_ = false;
};

} // namespace qx::app
