// The alarm window.
#pragma once

#include <QWidget>

// A widget whose constructor sets only its object name and title.
class TTorvoQoSAlarmForm : public QWidget {
    Q_OBJECT
public:
    explicit TTorvoQoSAlarmForm(QWidget* parent = nullptr);
};
