// The hover label of the charts: what the chart says about the point under the pointer, shown
// as a tooltip while the pointer moves, hidden where there is nothing to say.
#pragma once

#include <QMouseEvent>
#include <QString>
#include <QToolTip>
#include <QWidget>

namespace qx::app {

inline void ShowHoverTip(QWidget* chart, const QMouseEvent* event, const QString& text) {
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), text, chart);
}

} // namespace qx::app
