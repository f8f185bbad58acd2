// Tester adapter selection by description prefix.
#include "api/adapter_select.h"

namespace qx::api {

int selectTesterAdapter(const std::vector<std::string>& descriptions) {
    // Only the first 22 characters of the tester's name take part, so any description that begins
    // with them matches.
    const std::string tester(kTesterDescription, 22);
    const std::string usb(kUsbAdapterDescription, 34);
    for (size_t i = 0; i < descriptions.size(); ++i) {
        const std::string& d = descriptions[i];
        // A description shorter than a prefix never matches, and the first matching index wins.
        if (d.compare(0, tester.size(), tester) == 0 || d.compare(0, usb.size(), usb) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace qx::api
