// The PHY and link-partner model, judged by the media code the host library derives from
// registers 0, 1, 4 and 5 (its rule is written out below, independently of the emulator).
#include "emulator/phy_model.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qx::emu {
namespace {

// The host's rule: link bit of register 1; with auto-negotiation the highest common ability
// among bits 8..0 of registers 4 and 5; otherwise the whole of register 0 and the partner's
// speed bit (7 for 100 Mb/s, 5 for 10 Mb/s).
int hostMediaCode(const LinkSnapshot& s) {
    if (!(s.reg1 & 0x0004))
        return 255;
    if (s.reg0 & 0x1000) {
        const uint16_t common = s.reg4 & s.reg5;
        for (int bit = 8; bit >= 0; --bit)
            if (common & (1u << bit))
                return bit >= 5 ? bit - 1 : 255;
        return 255;
    }
    switch (s.reg0) {
    case 0x2100:
        return s.reg5 & 0x80 ? 3 : 255;
    case 0x2000:
        return s.reg5 & 0x80 ? 2 : 255;
    case 0x0100:
        return s.reg5 & 0x20 ? 1 : 255;
    case 0x0000:
        return s.reg5 & 0x20 ? 0 : 255;
    default:
        return 255;
    }
}

using Writes = std::vector<std::pair<uint8_t, uint16_t>>;

struct MediaCase {
    const char* name;
    LinkPartner partner;
    Writes writes; // as the host's media-type command sends them
    int media;
};

class PhyMedia : public ::testing::TestWithParam<MediaCase> {};

TEST_P(PhyMedia, HostDecodesExpectedMediaCode) {
    const MediaCase& c = GetParam();
    PhyModel phy(c.partner);
    for (const auto& [reg, value] : c.writes) {
        LinkEvents ev;
        phy.write(reg, value, ev);
    }
    EXPECT_EQ(hostMediaCode(phy.snapshot()), c.media);
    EXPECT_EQ(phy.linkUp(), c.media != 255);
}

const LinkPartner kDefault{};
const LinkPartner kNoPartner{false, ability::kDefaultPartner};

INSTANTIATE_TEST_SUITE_P(
    Table, PhyMedia,
    ::testing::Values(
        MediaCase{"power_on", kDefault, {}, 7},
        MediaCase{"an_all_pause", kDefault, {{0, 0x8000}, {4, 0x05E0}, {0, 0x1200}}, 7},
        MediaCase{"an_10_only", kDefault, {{0, 0x8000}, {4, 0x0060}, {0, 0x1200}}, 5},
        MediaCase{"an_10_half", kDefault, {{0, 0x8000}, {4, 0x0020}, {0, 0x1200}}, 4},
        MediaCase{"an_100_half", kDefault, {{0, 0x8000}, {4, 0x0080}, {0, 0x1200}}, 6},
        MediaCase{"fixed_10_half", kDefault, {{0, 0x8000}, {0, 0x0000}}, 0},
        MediaCase{"fixed_10_full", kDefault, {{0, 0x8000}, {4, 0x0400}, {0, 0x0100}}, 1},
        MediaCase{"fixed_100_half", kDefault, {{0, 0x8000}, {0, 0x2000}}, 2},
        MediaCase{"fixed_100_full", kDefault, {{0, 0x8000}, {0, 0x2100}}, 3},
        MediaCase{"partner_100_full_only", {true, 0x0101}, {}, 7},
        MediaCase{"partner_10_half_only", {true, 0x0021}, {}, 4},
        MediaCase{
            "no_common_ability", {true, 0x0061}, {{0, 0x8000}, {4, 0x0180}, {0, 0x1200}}, 255},
        MediaCase{"fixed_100_partner_10", {true, 0x0061}, {{0, 0x8000}, {0, 0x2100}}, 255},
        MediaCase{"fixed_10_partner_100_full", {true, 0x0101}, {{0, 0x8000}, {0, 0x0100}}, 255},
        MediaCase{"no_partner", kNoPartner, {}, 255},
        MediaCase{"power_down", kDefault, {{0, 0x3900}}, 255}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(PhyLinkEvents, ResetAndRestartReportDownThenUp) {
    PhyModel phy;
    LinkEvents ev;
    phy.write(0, 0x8000, ev);
    ASSERT_EQ(ev.count, 2);
    EXPECT_EQ(ev.events[0].reg1 & 0x0004, 0);
    EXPECT_EQ(hostMediaCode(ev.events[1]), 7);

    // A new advertisement alone changes nothing on the wire...
    LinkEvents none;
    phy.write(4, 0x0060, none);
    EXPECT_EQ(none.count, 0);
    // ...until auto-negotiation restarts with it.
    LinkEvents restart;
    phy.write(0, 0x1200, restart);
    ASSERT_EQ(restart.count, 2);
    EXPECT_EQ(hostMediaCode(restart.events[1]), 5);
    EXPECT_EQ(phy.read(0) & 0x0200, 0); // the restart bit clears itself

    // Writing the fixed mode the port already has is no change.
    LinkEvents fixed, same;
    phy.write(0, 0x2100, fixed);
    phy.write(0, 0x2100, same);
    EXPECT_EQ(fixed.count, 2);
    EXPECT_EQ(same.count, 0);
}

TEST(PhyLinkEvents, PartnerChanges) {
    PhyModel phy;
    LinkEvents gone;
    phy.setPartner({false, ability::kDefaultPartner}, gone);
    ASSERT_EQ(gone.count, 1);
    EXPECT_EQ(hostMediaCode(gone.events[0]), 255);

    LinkEvents still;
    phy.setPartner({false, ability::kDefaultPartner}, still);
    EXPECT_EQ(still.count, 0);

    LinkEvents back;
    phy.setPartner({true, 0x0041}, back); // 10 full only
    ASSERT_EQ(back.count, 1);
    EXPECT_EQ(hostMediaCode(back.events[0]), 5);

    LinkEvents other;
    phy.setPartner({true, 0x0181}, other); // renegotiates: down, then 100 full
    ASSERT_EQ(other.count, 2);
    EXPECT_EQ(hostMediaCode(other.events[0]), 255);
    EXPECT_EQ(hostMediaCode(other.events[1]), 7);
    const PhyState s = phy.state();
    EXPECT_TRUE(s.speed100);
    EXPECT_TRUE(s.fullDuplex);
}

TEST(PhyRegisters, ReadOnlyAndStored) {
    PhyModel phy;
    const uint16_t status = phy.read(1);
    LinkEvents ev;
    phy.write(1, 0, ev);
    phy.write(5, 0, ev);
    phy.write(17, 0xBEEF, ev);
    EXPECT_EQ(phy.read(1), status);
    EXPECT_NE(phy.read(5), 0);
    EXPECT_EQ(phy.read(17), 0xBEEF);
    EXPECT_EQ(ev.count, 0);
}

} // namespace
} // namespace qx::emu
