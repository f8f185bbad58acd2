// A saved report viewer: one report file as charts and tables.
#pragma once

#include <QString>
#include <QWidget>

class TTorvoQoSShowSavedChartForm : public QWidget {
    Q_OBJECT
public:
    explicit TTorvoQoSShowSavedChartForm(const QString& fileName, QWidget* parent = nullptr);
};
