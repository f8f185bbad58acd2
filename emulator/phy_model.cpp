// PHY and link partner model.
#include "emulator/phy_model.h"

namespace qx::emu {

namespace {
constexpr uint16_t kCtlReset = 0x8000;
constexpr uint16_t kCtlSpeed100 = 0x2000;
constexpr uint16_t kCtlAnEnable = 0x1000;
constexpr uint16_t kCtlPowerDown = 0x0800;
constexpr uint16_t kCtlIsolate = 0x0400;
constexpr uint16_t kCtlAnRestart = 0x0200;
constexpr uint16_t kCtlFullDuplex = 0x0100;
// Bits whose change makes the PHY bring its link up anew.
constexpr uint16_t kCtlLinkBits =
    kCtlSpeed100 | kCtlAnEnable | kCtlPowerDown | kCtlIsolate | kCtlFullDuplex;
} // namespace

PhyModel::PhyModel(LinkPartner partner) : partner_(partner) {
    powerOn();
}

// Zeroes all 32 registers, loads the defaults, and resolves the link against the current partner
// without adding any link event.
void PhyModel::powerOn() {
    for (auto& r : regs_)
        r = 0;
    regs_[0] = kReg0Default;
    regs_[2] = 0x0051; // identifier of the emulated PHY
    regs_[3] = 0x5801;
    regs_[4] = kReg4Default;
    resolve();
}

// Recomputes registers 1 and 5 and linkUp_ from register 0, register 4 and the partner. It adds no
// events; its callers do that.
void PhyModel::resolve() {
    const uint16_t ctl = regs_[0];
    uint16_t status = kStatusBase;
    uint16_t partnerReg = 0;
    bool up = false;
    // A disconnected partner, power-down or isolate leaves only the base status and the link down.
    if (partner_.connected && !(ctl & (kCtlPowerDown | kCtlIsolate))) {
        if (ctl & kCtlAnEnable) {
            // Both sides advertised; the link comes up when they share a technology.
            partnerReg = partner_.abilities | ability::kAck;
            status |= kStatusAnComplete;
            // With negotiation, register 5 shows the partner even when no speed is shared. For
            // example, advertising only 10 Mb/s to a 100-only partner gives negotiation complete
            // but the link down.
            up = (regs_[4] & partner_.abilities & ability::kAllSpeeds) != 0;
        } else {
            // Parallel detection: the partner senses our speed; register 5 names that speed's
            // half-duplex technology, which is all detection can tell.
            const bool fast = ctl & kCtlSpeed100;
            const uint16_t speedBits = fast ? (ability::k100Half | ability::k100Full)
                                            : (ability::k10Half | ability::k10Full);
            up = (partner_.abilities & speedBits) != 0;
            if (up)
                partnerReg = (fast ? ability::k100Half : ability::k10Half) | ability::kSelector8023;
        }
    }
    if (up)
        status |= kStatusLink;
    regs_[1] = status;
    regs_[5] = partnerReg;
    linkUp_ = up;
}

// Adds a down event only when the link was up, so the events always alternate between down and up.
void PhyModel::dropLink(LinkEvents& ev) {
    if (!linkUp_)
        return;
    linkUp_ = false;
    regs_[1] = kStatusBase;
    regs_[5] = 0;
    ev.add(snapshot());
}

void PhyModel::write(uint8_t reg, uint16_t value, LinkEvents& ev) {
    // Masks the register number into the 32 registers.
    reg &= 0x1F;
    switch (reg) {
    case 0: {
        const bool reset = value & kCtlReset;
        const uint16_t next =
            reset ? kReg0Default : static_cast<uint16_t>(value & ~(kCtlReset | kCtlAnRestart));
        // The reset and restart bits are never stored. Writing 0x1200 over 0x1000, for example,
        // stores 0x1000 but restarts the link because negotiation is enabled.
        const bool restart = reset || (next & kCtlAnEnable && value & kCtlAnRestart) ||
                             ((next ^ regs_[0]) & kCtlLinkBits);
        if (!restart) {
            regs_[0] = next;
            return;
        }
        dropLink(ev);
        if (reset) {
            powerOn();
        } else {
            regs_[0] = next;
            resolve();
        }
        // After a restart, an up event follows the down event only when the link comes back up.
        if (linkUp_)
            ev.add(snapshot());
        return;
    }
    case 1:
    case 2:
    case 3:
    case 5:
        return; // read-only
    default:
        // Register 4 and the rest are stored; a new advertisement counts at the next negotiation.
        regs_[reg] = value;
    }
}

// An equal partner changes nothing and adds no event.
void PhyModel::setPartner(const LinkPartner& p, LinkEvents& ev) {
    if (p == partner_)
        return;
    partner_ = p;
    dropLink(ev);
    resolve();
    if (linkUp_)
        ev.add(snapshot());
}

PhyState PhyModel::state() const {
    PhyState s;
    for (size_t i = 0; i < 32; ++i)
        s.regs[i] = regs_[i];
    s.partner = partner_;
    s.linkUp = linkUp_;
    s.autoNegotiation = regs_[0] & kCtlAnEnable;
    if (s.autoNegotiation) {
        // The shared technologies pick the result in this order: 100 full, 100 half, 10 full, 10
        // half. For example, sharing 100 half and 10 full gives 100 Mb/s at half duplex.
        const uint16_t common = regs_[4] & regs_[5] & ability::kAllSpeeds;
        s.speed100 = common & (ability::k100Full | ability::k100Half);
        s.fullDuplex = (common & ability::k100Full) ||
                       (!(common & ability::k100Half) && (common & ability::k10Full));
    } else {
        // Without negotiation, speed and duplex come straight from the forced bits of register 0.
        s.speed100 = regs_[0] & kCtlSpeed100;
        s.fullDuplex = regs_[0] & kCtlFullDuplex;
    }
    return s;
}

} // namespace qx::emu
