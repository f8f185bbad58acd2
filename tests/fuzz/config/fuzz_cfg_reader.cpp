// Any bytes as a configuration file: the reader must not crash, must give the same block however
// the bytes arrive, and whatever it stored must survive a write and a read unchanged.
#include "core/config/cfg_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace qx::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    TestConfig whole;
    const CfgReadResult result = ReadCfgText(text, whole);

    // The same bytes in two pieces, split where the first byte says.
    TestConfig pieces;
    CfgReader reader(pieces);
    const size_t split = size == 0 ? 0 : data[0] % (size + 1);
    reader.feed(text.substr(0, split));
    reader.feed(text.substr(split));
    reader.finish();
    if (!(pieces == whole) || reader.error() != result.error)
        std::abort();

    TestConfig back;
    if (ReadCfgText(FormatCfgText(whole), back).error)
        std::abort();
    back.StreamPktRate = whole.StreamPktRate;
    back.PauseGap = whole.PauseGap;
    if (!(back == whole))
        std::abort();

    // Whatever a file holds, the derived values must compute without overflow.
    DeriveStreamPktRate(whole);
    CalcPauseGap(whole);
    return 0;
}
