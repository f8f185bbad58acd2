// The emulated tester's protocol endpoint: takes each frame the host sent, decodes it with the
// emulator's own decoders, keeps what it says and names the frames to send back. No I/O, no
// clock and no threads here: the Emulator drives it, and tests drive it directly.
#pragma once

#include "emulator/phy_model.h"
#include "emulator/state.h"
#include "emulator/template_decoder.h"
#include "emulator/wire.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

namespace qx::emu {

struct CoreOptions {
    std::array<uint8_t, 6> mac{0x02, 0x51, 0x58, 0x32, 0x35, 0x30}; // locally administered
    uint8_t hwMajor = 1;
    uint8_t hwMinor = 2;
    uint16_t debugNumber = 42;
    bool replyBroadcast = false;            // else answer to the host's source address
    uint32_t fpgaConfiguredDelayUs = 20000; // from "finished" to "FPGA configured"
    std::array<LinkPartner, 2> partners{};
};

inline constexpr size_t kOutFrameLen = 60;

enum class OutKind : uint8_t {
    Response, // acknowledgement or reply to a command: subject to the fault options
    Report,   // sent by the tester on its own
};

struct OutFrame {
    OutKind kind = OutKind::Response;
    uint16_t code = 0;
    uint32_t delayUs = 0; // send this much later
    uint8_t bytes[kOutFrameLen]{};
};

// What one event makes the tester send, in order. Fixed size: nothing is allocated per frame.
struct Outbox {
    static constexpr size_t kCapacity = 6;
    OutFrame frames[kCapacity];
    size_t count = 0;
    OutFrame* add() { return count < kCapacity ? &frames[count++] : nullptr; }
};

class TesterCore {
public:
    explicit TesterCore(const CoreOptions& opts = {});

    void handleFrame(const uint8_t* frame, size_t len, Outbox& out);
    void setLinkPartner(int port, const LinkPartner& partner, Outbox& out);

    TesterState state() const;
    const Stats& stats() const { return stats_; }
    const ModeRecord& mode() const { return mode_; }
    PhyState phy(int port) const;
    const CoreOptions& options() const { return opts_; }
    // What the traffic simulation reads, without copying the whole state.
    const std::map<uint32_t, TemplateRecord>& templates(int port) const {
        return ports_[port == 2 ? 1 : 0].templates.templates();
    }
    const RxConfig& rxConfig(int port) const { return ports_[port == 2 ? 1 : 0].rx; }
    const RxTrailer& rxTrailer(int port) const { return ports_[port == 2 ? 1 : 0].rxTrailer; }
    // Where reports go: the address of the host that spoke last (broadcast before that, or
    // always with replyBroadcast).
    std::array<uint8_t, 6> reportAddress() const;

private:
    struct Port {
        PhyModel phy;
        uint32_t phyWrites = 0;
        uint32_t phyReads = 0;
        uint32_t linkReports = 0;
        TemplateAssembler templates;
        RxConfig rx;
        UdfConfig udf;
        TxTrailer txTrailer;
        RxTrailer rxTrailer;
        TimeStampSetting timeStamp;
        PortRunState run;
    };

    // A command frame from the host, its port taken from the code.
    struct Command {
        const uint8_t* frame = nullptr;
        size_t len = 0;
        uint8_t fn = 0;
        size_t portIndex = 0;
        unsigned port = 1;
    };
    using PortEdit = void (*)(Port&);

    bool readCommand(Command& c);
    static PortEdit runStateEdit(uint8_t fn);
    std::optional<Refusal> payloadCommand(const Command& c, Port& p, LinkEvents& events);
    Refusal fpgaControl(const Command& c);
    Refusal fpgaBlock(const Command& c);
    void answeringCommand(const Command& c, Port& p, Outbox& out);
    void fpgaFinished(const Command& c, Outbox& out);

    void bad(uint64_t& counter, const char* reason);
    void refuse(const Refusal& r);
    OutFrame* start(Outbox& out, OutKind kind, uint16_t code, const uint8_t* dst);
    void respond(Outbox& out, uint16_t code);
    void linkReports(int portIndex, const LinkEvents& ev, Outbox& out);

    CoreOptions opts_;
    ModeRecord mode_;
    std::array<Port, 2> ports_;
    FpgaTransfer fpga_;
    Stats stats_;
    std::array<uint8_t, 6> hostMac_{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::array<uint8_t, 6> replyTo_{};
};

} // namespace qx::emu
