// The global record.
#include "core/shell/ap_info.h"

namespace qx::app {

TorvoQoSAP_APInfo_T& APInfo() {
    // Built on first use and never destroyed: the receive thread may still report while the
    // process ends.
    static auto* info = new TorvoQoSAP_APInfo_T;
    return *info;
}

std::string StartPath(const std::string& relative) {
    return APInfo().StartDir + relative;
}

} // namespace qx::app
