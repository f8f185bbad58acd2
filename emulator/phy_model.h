// PHY of one tester port and the link partner on its wire (IEEE 802.3 clause 22 registers).
// Register 0 control, 1 status, 4 own abilities, 5 partner abilities. Writes take effect as a
// PHY would: a reset or a restart of auto-negotiation drops the link and brings it up again with
// the result; a fixed mode links by parallel detection when the partner has that speed.
#pragma once

#include "emulator/state.h"

#include <cstdint>

namespace qx::emu {

// Registers 0, 1, 4, 5 at one moment: the payload of a link-status report.
struct LinkSnapshot {
    uint16_t reg0 = 0;
    uint16_t reg1 = 0;
    uint16_t reg4 = 0;
    uint16_t reg5 = 0;
};

// Up to two link changes caused by one event (down, then up again).
struct LinkEvents {
    LinkSnapshot events[2];
    int count = 0;
    void add(const LinkSnapshot& s) {
        if (count < 2)
            events[count++] = s;
    }
};

class PhyModel {
public:
    static constexpr uint16_t kReg0Default = 0x3100; // auto-negotiation on, 100, full
    static constexpr uint16_t kReg4Default = 0x01E1; // 10/100 half/full, 802.3 selector
    static constexpr uint16_t kStatusBase = 0x7849;  // abilities, preamble suppression, AN able
    static constexpr uint16_t kStatusLink = 0x0004;
    static constexpr uint16_t kStatusAnComplete = 0x0020;

    explicit PhyModel(LinkPartner partner = {});

    // Power-on: default registers, link negotiated at once (no report: nobody was told before).
    void powerOn();
    void write(uint8_t reg, uint16_t value, LinkEvents& ev);
    uint16_t read(uint8_t reg) const { return regs_[reg & 0x1F]; }
    // A changed partner renegotiates: down (if it was up), then up with the new result.
    void setPartner(const LinkPartner& p, LinkEvents& ev);

    LinkSnapshot snapshot() const { return {regs_[0], regs_[1], regs_[4], regs_[5]}; }
    PhyState state() const;
    bool linkUp() const { return linkUp_; }

private:
    void resolve();
    void dropLink(LinkEvents& ev);

    uint16_t regs_[32]{};
    LinkPartner partner_;
    bool linkUp_ = false;
};

} // namespace qx::emu
