// Any bytes as a GUI settings file: the reader must not crash, must read the same however the
// bytes arrive, and what it read must survive a write and a read unchanged.
#include "core/config/key_value_file.h"
#include "core/shell/gui_settings.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace qx::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    GuiSettings whole;
    const auto error = ReadGuiSettingsText(text, whole);
    if (whole.EnableSaveLog > 1)
        std::abort();

    // The same bytes fed one piece at a time, in pieces whose sizes the first byte picks.
    GuiSettings pieces;
    int lines = 0;
    KeyValueReader reader([&](std::string_view key, std::string_view value, bool truncated) {
        ++lines;
        GuiSettings one = pieces;
        std::string line(key);
        line += '=';
        line += value;
        if (truncated)
            line.append(kKeyValueMaxLine, '0'); // still cut: still not a number
        auto e = ReadGuiSettingsText(line, one);
        pieces = one;
        return e;
    });
    const size_t step = size == 0 ? 1 : data[0] % 7 + 1;
    for (size_t i = 0; i < size; i += step)
        reader.feed(text.substr(i, step));
    reader.finish();
    if (pieces.EnableSaveLog != whole.EnableSaveLog ||
        pieces.SaveLogInterval != whole.SaveLogInterval || pieces.DutProfile != whole.DutProfile ||
        reader.error() != error)
        std::abort();

    GuiSettings back;
    if (ReadGuiSettingsText(FormatGuiSettingsText(whole), back) ||
        back.EnableSaveLog != whole.EnableSaveLog ||
        back.SaveLogInterval != whole.SaveLogInterval || back.DutProfile != whole.DutProfile)
        std::abort();
    return 0;
}
