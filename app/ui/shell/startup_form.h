// The splash window shown while the program starts and connects.
#pragma once

#include <QWidget>

class TTorvoQosStartupForm : public QWidget {
    Q_OBJECT
public:
    explicit TTorvoQosStartupForm(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
