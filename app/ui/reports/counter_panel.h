// The detailed counter window: every counter and rate of both ports, refreshed once a second.
#pragma once

#include "core/reports/counter_grid.h"

#include <QTimer>
#include <QWidget>

class QTableWidget;

class TfrmCounterPanel : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCounterPanel(QWidget* parent = nullptr);

    // One refresh from the statistics records (a snapshot of each) and the media codes.
    void TimerRefreshCounterTimer();
    void strGridCellChanging(int row, int column);

    QTableWidget* grid() const { return strGrid; }
    bool refreshing() const { return TimerRefreshCounter.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormActivate();
    void recolour();

    QTableWidget* strGrid = nullptr;
    QTimer TimerRefreshCounter;
    qx::app::CounterGridModel Model;
    int SelRow = -1;
    int SelCol = -1;
};
