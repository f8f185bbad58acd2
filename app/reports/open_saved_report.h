// Opens a saved report viewer for a report file.
#pragma once

#include <QString>

class QMdiArea;

namespace qx::app {

// Opens a viewer of path as a child of area; false (and nothing shown) when the file is open
// already or every viewer slot is taken.
bool OpenSavedReport(QMdiArea* area, const QString& path);

} // namespace qx::app
