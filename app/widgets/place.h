// Designed places: a window's table of its controls' positions and sizes, keyed by object name.
#pragma once

#include <span>

class QWidget;

namespace qx::app {

// A control's designed place and size in its parent's client area.
struct Place {
    const char* name; // the control's object name
    int x, y, w, h;   // w 0: the control keeps its own size and is only moved
};

// Puts `root` (a row naming it) and each named control under it at its row's place. A row
// whose name matches no control is a slip in the table: a Qt warning says which.
void placeControls(QWidget* root, std::span<const Place> places);

} // namespace qx::app
