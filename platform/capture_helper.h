// Where the capture helper is and whether this process may run it. The helper is the only file
// with a capability (CAP_NET_RAW); it is executable by root and the members of one group.
#pragma once

#include <string>

namespace qx::platform {

// The system group whose members may run the helper.
inline constexpr const char* kCaptureGroup = "qx250vt";

// Environment variable that points the library at another helper (a build tree's, a test's).
// Harmless: the helper's capability lives on the installed file only, and a process that
// already holds capabilities ignores it.
inline constexpr const char* kCaptureHelperVariable = "QX250VT_CAPTURE_HELPER";

// The helper to run: the variable's value when set, else the installed path.
std::string captureHelperPath();

// Whether this process may run the helper (it exists and is executable by the real user and
// its groups as the process has them: a new group membership counts from the next login on).
bool captureHelperRunnable();

// How a user gets the right to capture, one sentence.
std::string captureRightsAdvice();

} // namespace qx::platform
