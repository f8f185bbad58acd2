// The chart colour dialog: colours and line widths of the test panel's and the viewers' charts.
#pragma once

#include <QWidget>

class TTorvoQoSSetChartColorForm : public QWidget {
    Q_OBJECT
public:
    explicit TTorvoQoSSetChartColorForm(QWidget* parent = nullptr);
};
