// Templates to transmit programs.
#include "emulator/sim_tx_program.h"

#include "emulator/wire.h"

#include <algorithm>

namespace qx::emu::sim {

namespace {
constexpr uint16_t kTypeVlan = 0x8100;
constexpr uint16_t kTypeMacControl = 0x8808;
constexpr uint16_t kOpcodePause = 0x0001;
// The mask clears the low 4 bits, so any destination 01-80-C2-00-00-00 through -0F matches
// kLinkLocal.
constexpr uint64_t kLinkLocalMask = 0xFFFFFFFFFFF0ull;
constexpr uint64_t kLinkLocal = 0x0180C2000000ull; // 01-80-C2-00-00-00..0F

// 16 high bits then 32 low bits give the 48-bit address, first octet highest.
uint64_t mac48(WireReader& r, size_t at) {
    return static_cast<uint64_t>(r.be16(at)) << 32 | r.be32(at + 2);
}
} // namespace

void classifyFrame(const uint8_t* data, size_t len, FrameInfo& out) {
    WireReader r(data, len);
    out.dst = mac48(r, 0);
    out.src = mac48(r, 6);
    const uint16_t type = r.be16(12);
    out.vlan = type == kTypeVlan;
    // PCP is the top 3 bits of the first tag byte after the 0x8100 EtherType.
    out.pcp = out.vlan ? static_cast<uint8_t>(r.u8(14) >> 5) : 0;
    out.macControl = (out.dst & kLinkLocalMask) == kLinkLocal;
    out.pause = type == kTypeMacControl && r.be16(14) == kOpcodePause;
    out.pauseQuanta = out.pause ? r.be16(16) : 0;
    // On a short read, the frame falls back to untagged, with no MAC control and no pause.
    if (!r.ok()) {
        out.vlan = out.macControl = out.pause = false;
        out.pcp = 0;
        out.pauseQuanta = 0;
    }
}

std::unique_ptr<TxProgram> TxProgram::build(const std::map<uint32_t, TemplateRecord>& templates,
                                            SimStats& stats) {
    auto p = std::make_unique<TxProgram>();
    uint32_t last = 0;
    // The map is ordered, so the first template marked last is the lowest-numbered one.
    for (const auto& [no, t] : templates)
        if (t.last) {
            last = no;
            break;
        }
    // With none marked, the highest loaded number ends the program, and this is counted.
    if (last == 0 && !templates.empty()) {
        ++stats.noLastTemplate;
        last = templates.rbegin()->first;
    }
    std::vector<const TemplateRecord*> use;
    for (uint32_t no = 1; no <= last; ++no) {
        const auto it = templates.find(no);
        if (it == templates.end()) {
            ++stats.missingTemplates;
            continue;
        }
        const TemplateRecord& t = it->second;
        // At least 18 bytes are needed because classifyFrame reads up to byte 17.
        if (!t.complete || t.data.size() < t.length || t.length < 18) {
            ++stats.incompleteTemplates;
            continue;
        }
        use.push_back(&t);
    }
    // Reserved to the final count, so the outer vectors do not reallocate while FrameInfo pointers
    // into data_ are taken.
    p->data_.reserve(use.size());
    p->frames_.reserve(use.size());
    for (const TemplateRecord* t : use) {
        p->data_.emplace_back(t->data.begin(), t->data.begin() + t->length);
        FrameInfo f;
        f.data = p->data_.back().data();
        f.program = p.get();
        f.length = t->length;
        // Example: a 60-byte template gives (60 + 4 + 8) * 8 = 576 bits.
        f.wireBits = (t->length + kFcsBytes + kPreambleBytes) * 8u;
        if (t->gapBits < kMinGapBits) {
            ++stats.shortGaps;
            f.gapBits = kMinGapBits;
        } else {
            // The gap field holds 30 bits of quadruple bit times: far beyond any real gap.
            f.gapBits = static_cast<uint32_t>(std::min<uint64_t>(t->gapBits, UINT32_MAX));
        }
        f.frameCount = t->frameCount;
        f.txStream = t->trailerFound ? t->streamId : 0;
        // Runs after data and length are set, so it reads only the copied template bytes.
        classifyFrame(f.data, f.length, f);
        p->frames_.push_back(f);
    }
    // The program is empty when no template was usable.
    return p;
}

} // namespace qx::emu::sim
