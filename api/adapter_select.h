// Which enumerated adapter is the tester: the first whose description starts like the tester's
// own name (22 characters) or like the USB adapter it presents as (34 characters).
#pragma once

#include <string>
#include <vector>

namespace qx::api {

inline constexpr const char* kTesterDescription = "QX-250VT Ethernet Adapter";
inline constexpr const char* kUsbAdapterDescription = "USB2.0 to Gigabit Ethernet Adapter";

// Index of the selected adapter, or -1.
int selectTesterAdapter(const std::vector<std::string>& descriptions);

} // namespace qx::api
