// MDI children that live from start-up to the end and are only shown and hidden.
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include "core/shell/child_places.h"

namespace qx::app {

// Wraps form in a sub-window of area that closing hides (the form keeps its contents); the
// sub-window starts hidden unless visible is set.
QMdiSubWindow* addLongLivedChild(QMdiArea* area, QWidget* form, bool visible = false);

// Wraps form in a sub-window that closing destroys, together with the form.
QMdiSubWindow* addOnDemandChild(QMdiArea* area, QWidget* form);

// Normal state, caption (when the place names one), place and size, shown and in front.
void showChildAt(QMdiSubWindow* sub, const ChildPlace& place);

} // namespace qx::app
