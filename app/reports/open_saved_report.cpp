#include "reports/open_saved_report.h"

namespace qx::app {

bool OpenSavedReport(QMdiArea* /*area*/, const QString& /*path*/) {
    return false;
}

} // namespace qx::app
