// A control's designed place and size in its parent's client area, and putting it there.
#pragma once

#include <QWidget>

namespace qx::app {

struct Place {
    int x, y, w, h;
};

inline void place(QWidget* w, const Place& p) {
    w->setGeometry(p.x, p.y, p.w, p.h);
}

} // namespace qx::app
