// The capture helper's place and the advice on how to be allowed to run it.
#include "platform/capture_helper.h"

#include <unistd.h>

#include <cstdlib>

namespace qx::platform {

std::string captureHelperPath() {
    // secure_getenv: no other helper for a process started with raised rights.
    const char* chosen = secure_getenv(kCaptureHelperVariable);
    return chosen != nullptr && chosen[0] != '\0' ? chosen : QX_CAPTURE_HELPER_PATH;
}

bool captureHelperRunnable() {
    return access(captureHelperPath().c_str(), X_OK) == 0;
}

std::string captureRightsAdvice() {
    return std::string("join the group ") + kCaptureGroup + " once (sudo adduser $USER " +
           kCaptureGroup + ") and log in again, or run it as root";
}

} // namespace qx::platform
