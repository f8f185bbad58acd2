#include "reports/show_saved_chart_form.h"

TTorvoQoSShowSavedChartForm::TTorvoQoSShowSavedChartForm(const QString& fileName, QWidget* parent)
    : QWidget(parent) {
    setObjectName("TTorvoQoSShowSavedChartForm");
    setWindowTitle(fileName);
}
