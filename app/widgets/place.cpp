// Designed places applied by name.
#include "widgets/place.h"

#include <QWidget>

namespace qx::app {

// Moves each named control of root to its designed place, and resizes it when the place gives a
// positive width. Root itself may be the named control; an unknown name only logs a warning.
void placeControls(QWidget* root, std::span<const Place> places) {
    for (const Place& p : places) {
        const QString name = QString::fromLatin1(p.name);
        QWidget* w = root->objectName() == name ? root : root->findChild<QWidget*>(name);
        if (!w) {
            qWarning("placeControls: %s has no control named %s", qPrintable(root->objectName()),
                     p.name);
            continue;
        }
        if (p.w > 0)
            w->setGeometry(p.x, p.y, p.w, p.h);
        else
            w->move(p.x, p.y);
    }
}

} // namespace qx::app
