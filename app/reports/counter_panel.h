// The detailed counter window: every counter and rate of both ports, refreshed once a second.
#pragma once

#include <QWidget>

class TfrmCounterPanel : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCounterPanel(QWidget* parent = nullptr);
};
