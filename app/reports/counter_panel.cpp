/*
 * Creates the counter panel window, giving it only an object name and a title.
 */
#include "reports/counter_panel.h"

TfrmCounterPanel::TfrmCounterPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("TfrmCounterPanel");
    setWindowTitle("Counter Panel");
}
