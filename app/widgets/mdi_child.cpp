/*
 * Wraps forms in MDI sub-windows of two lifetimes and shows a sub-window at a stored place.
 * Long-lived ones survive closing because WA_DeleteOnClose is off; on-demand ones are deleted on
 * close, together with their form.
 */
#include "widgets/mdi_child.h"

namespace qx::app {

QMdiSubWindow* addLongLivedChild(QMdiArea* area, QWidget* form, bool visible) {
    auto* sub = new QMdiSubWindow;
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setWidget(form);
    area->addSubWindow(sub);
    if (!visible)
        sub->hide();
    return sub;
}

QMdiSubWindow* addOnDemandChild(QMdiArea* area, QWidget* form) {
    auto* sub = area->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose, true);
    return sub;
}

void showChildAt(QMdiSubWindow* sub, const ChildPlace& place) {
    if (place.caption)
        sub->widget()->setWindowTitle(QString::fromUtf8(place.caption));
    // Restored to normal state first, so the geometry set below applies to a normal window, not a
    // maximised or minimised one.
    sub->showNormal();
    if (QWidget* w = sub->widget())
        w->show();
    sub->setGeometry(place.left, place.top, place.width, place.height);
    sub->show();
    sub->raise();
    if (QMdiArea* area = sub->mdiArea())
        area->setActiveSubWindow(sub);
}

} // namespace qx::app
