// Opens a saved report viewer for a report file.
#pragma once

#include <QString>

class QMdiArea;
class TTorvoQoSShowSavedChartForm;

namespace qx::app {

// Opens a viewer of path as a child of area in the lowest free of the 100 slots, placed 20
// pixels lower per slot; false (and nothing shown) when the file is open already, every slot
// is taken, or the file is not a report (which is said in a message).
bool OpenSavedReport(QMdiArea* area, const QString& path);

// The viewer of a slot, or none.
TTorvoQoSShowSavedChartForm* ViewerOfSlot(int slot);

} // namespace qx::app
