// Client of the capture helper (being written): for now it reports the helper as missing.
#include "api/capture_rights.h"

namespace qx::api {

bool RequestAdapterSockets(const std::string& name, HelperSockets& out, std::string& error) {
    (void)name;
    out = HelperSockets{};
    error = "capture helper not available";
    return false;
}

} // namespace qx::api
