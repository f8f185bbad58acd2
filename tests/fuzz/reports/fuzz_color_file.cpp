// Any bytes as a chart colour file: no crash, and whatever was stored survives a write and a read.
#include "core/reports/chart_colors.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace qx::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ChartColors c;
    ReadColorText(text, c);
    ChartColors back;
    if (ReadColorText(FormatColorText(c), back).error || !(back == c))
        std::abort();
    return 0;
}
