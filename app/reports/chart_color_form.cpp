/*
 * Creates the chart colour window, giving it only an object name and a title.
 */
#include "reports/chart_color_form.h"

TTorvoQoSSetChartColorForm::TTorvoQoSSetChartColorForm(QWidget* parent) : QWidget(parent) {
    setObjectName("TTorvoQoSSetChartColorForm");
    setWindowTitle("Set Chart Color");
}
