// Whatever the user types or pastes into the configuration window's cells, boxes and MAC
// fields: the rules never crash, normalised cells are always in range and then store, a failed
// store leaves the block as it was, and a MAC text is either taken whole or refused.
#include "core/config/cfg_form_rules.h"
#include "core/config/mac_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace qx::app;

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

int64_t number(const std::string& text) {
    const std::optional<int64_t> v = CellNumber(text);
    check(v.has_value());
    return *v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // Byte 0: which rows are enabled, byte 1: which are tagged; the rest, split at '|', fills
    // the texts: 32 cells, the test time and the two addresses.
    const uint8_t enabled = data[0];
    const uint8_t tagged = data[1];
    std::vector<std::string> texts(kStreamCount * 4 + 3);
    size_t field = 0;
    for (size_t i = 2; i < size && field < texts.size(); ++i) {
        if (data[i] == '|')
            ++field;
        else
            texts[field] += static_cast<char>(data[i]);
    }

    CfgFormValues form;
    for (int r = 0; r < kStreamCount; ++r) {
        StreamRowText& row = form.rows[r];
        row.enable = (enabled >> r) & 1;
        row.vlan = (tagged >> r) & 1;
        for (int c = ColVid; c <= ColFrameGap; ++c)
            *row.text(c) = texts[r * 4 + (c - ColVid)];
    }
    form.testTime = texts[32];
    form.da = texts[33];
    form.sa = texts[34];

    // A failed store leaves the block untouched.
    TestConfig cfg;
    ApplyDemoDefaults(cfg);
    const TestConfig before = cfg;
    if (FormToCfg(form, cfg))
        check(cfg == before);

    std::vector<std::string> pairs;
    if (!CheckMacText(form.da, CharCase::Upper, pairs)) {
        check(pairs.size() <= 6);
        for (const std::string& p : pairs)
            check(IsMacPair(p));
    }
    if (const auto mac = ParseMacText(form.da))
        check(ParseMacText(FormatMacText(*mac)) == mac);

    StreamRowText toggled = form.rows[0];
    VlanToggled(toggled);

    std::string testTime = form.testTime;
    if (!NormaliseTestTime(testTime))
        check(number(testTime) >= 5 && number(testTime) <= 3600);

    if (NormaliseGrid(form.rows))
        return 0;
    for (const StreamRowText& row : form.rows) {
        check(number(row.vid) >= 0 && number(row.vid) <= 4095);
        check(number(row.cos) >= 0 && number(row.cos) <= 7);
        const int64_t len = number(row.length);
        check(len >= (row.vlan ? 64 : 60) && len <= (row.vlan ? 1518 : 1514));
        check(number(row.frameGap) >= kMinFrameGap && number(row.frameGap) <= kMaxFrameGap);
    }
    // Normalised cells, a normalised time and valid addresses always store.
    form.testTime = "120";
    form.da = form.sa = "00-80-C8-00-02-01";
    const bool any = enabled != 0;
    check(FormToCfg(form, cfg).has_value() != any);

    IfgConverter converter;
    converter.SetUnitDisplay(8, 60, 10, 1, 4);
    StreamRows rows = form.rows;
    check(!RetargetConverter(rows, tagged & 1, converter));
    const auto note = SetUtility(rows, enabled & 1, converter);
    check(!note || *note == FrameGapRangeNote());
    return 0;
}
