// Protocol endpoint of the emulated tester.
#include "emulator/tester_core.h"

#include "api/proto/codes.h"
#include "emulator/fpga_decoder.h"
#include "emulator/mode_decoder.h"
#include "emulator/port_commands.h"
#include "emulator/rx_config_decoder.h"
#include "emulator/wire.h"

#include <cstring>

namespace qx::emu {

namespace {
constexpr uint32_t kMaxFpgaBlocks = 0x8000; // the "begin" frame counts up to 2^15 blocks
// Used as the destination of every reply and report when replyBroadcast is set.
constexpr uint8_t kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr const char* kNot60 = "command frame length is not 60";
} // namespace

// Each port's PHY model starts with the link partner configured for that port.
TesterCore::TesterCore(const CoreOptions& opts) : opts_(opts) {
    for (size_t i = 0; i < 2; ++i)
        ports_[i].phy = PhyModel(opts.partners[i]);
}

// Counts the frame under its own category and under the overall bad count, and keeps the latest
// reason; callers then send no reply.
void TesterCore::bad(uint64_t& counter, const char* reason) {
    ++counter;
    ++stats_.badFrames;
    stats_.lastBadReason = reason;
}

void TesterCore::refuse(const Refusal& r) {
    bad(r.kind == Refusal::Kind::Length ? stats_.badLength : stats_.badValue, r.why);
}

// Returns null when the outbox has no room, and every caller skips filling in that case. The frame
// is zeroed so that unwritten payload bytes are 0; delayUs 0 sends it without delay.
OutFrame* TesterCore::start(Outbox& out, OutKind kind, uint16_t code, const uint8_t* dst) {
    OutFrame* f = out.add();
    if (!f)
        return nullptr;
    f->kind = kind;
    f->code = code;
    f->delayUs = 0;
    std::memset(f->bytes, 0, sizeof f->bytes);
    std::memcpy(f->bytes, opts_.replyBroadcast ? kBroadcast : dst, 6);
    std::memcpy(f->bytes + 6, opts_.mac.data(), 6);
    putBe16(f->bytes + proto::kOffEtherType, proto::kEtherTypeControl);
    putBe16(f->bytes + proto::kOffCode, code);
    return f;
}

void TesterCore::respond(Outbox& out, uint16_t code) {
    start(out, OutKind::Response, code, replyTo_.data());
}

// Sends one report per event and stops at the first one the outbox cannot take. linkReports counts
// only the reports actually queued, and they go to the host that was last answered.
void TesterCore::linkReports(int portIndex, const LinkEvents& ev, Outbox& out) {
    for (int i = 0; i < ev.count; ++i) {
        const uint16_t code = proto::kCodeLinkStatus | (portIndex == 0 ? 0 : proto::kPort2);
        OutFrame* f = start(out, OutKind::Report, code, hostMac_.data());
        if (!f)
            return;
        putBe16(f->bytes + 16, ev.events[i].reg0);
        putBe16(f->bytes + 18, ev.events[i].reg1);
        putBe16(f->bytes + 20, ev.events[i].reg4);
        putBe16(f->bytes + 22, ev.events[i].reg5);
        ++ports_[static_cast<size_t>(portIndex)].linkReports;
    }
}

// The code's high byte picks the port (0x80 for port 1, 0x81 for port 2) and its low byte is the
// function. For example, code 0x8161 gives function 0x61 on port 2.
bool TesterCore::readCommand(Command& c) {
    WireReader r(c.frame, c.len);
    const uint16_t etherType = r.be16(proto::kOffEtherType);
    if (!r.ok()) {
        bad(stats_.badShort, "frame shorter than an Ethernet header");
        return false;
    }
    // Frames with other EtherTypes are only counted, not treated as bad.
    if (etherType != proto::kEtherTypeControl && etherType != proto::kEtherTypeFirstPart) {
        ++stats_.foreignFrames;
        return false;
    }
    ++stats_.controlFrames;
    const uint16_t code = r.be16(proto::kOffCode);
    const uint8_t kind = code >> 8;
    if (!r.ok())
        bad(stats_.badShort, "control frame without a code");
    else if (etherType == proto::kEtherTypeFirstPart)
        bad(stats_.badUnknownCode, "upload EtherType from the host");
    else if (kind != 0x80 && kind != 0x81)
        bad(stats_.badUnknownCode, "code is not a command");
    else {
        c.fn = code & 0xFF;
        c.portIndex = kind == 0x80 ? 0 : 1;
        c.port = static_cast<unsigned>(c.portIndex + 1);
        return true;
    }
    return false;
}

void TesterCore::handleFrame(const uint8_t* frame, size_t len, Outbox& out) {
    ++stats_.framesIn;
    Command c{frame, len};
    if (!readCommand(c))
        return;
    // replyTo_ is taken from every accepted command, even one later refused, but hostMac_ changes
    // only when a reply is sent.
    std::memcpy(replyTo_.data(), frame + 6, 6);
    Port& p = ports_[c.portIndex];
    LinkEvents events;
    Refusal refused;
    // Run-state commands are tried first, then payload commands; anything left is answered by
    // answeringCommand or counted as unknown.
    if (const PortEdit edit = runStateEdit(c.fn)) {
        if (len != proto::kMinFrameLen)
            refused = lengthRefusal(kNot60);
        else
            edit(p);
    } else if (const std::optional<Refusal> r = payloadCommand(c, p, events)) {
        refused = *r;
    } else {
        return answeringCommand(c, p, out);
    }
    // A refused frame gets no acknowledgement, and hostMac_ keeps the previous host.
    if (refused)
        return refuse(refused); // not answered
    // hostMac_ is updated first so that link reports caused by this command, such as those from a
    // PHY write, go to the same host after its acknowledgement.
    std::memcpy(hostMac_.data(), replyTo_.data(), 6);
    respond(out, proto::ackCode(c.fn, c.port));
    linkReports(static_cast<int>(c.portIndex), events, out);
}

// The commands without payload that change a port's run state and are acknowledged; null for
// every other function.
TesterCore::PortEdit TesterCore::runStateEdit(uint8_t fn) {
    switch (fn) {
    case proto::kFnStopTx:
        return [](Port& p) { p.run.txRunning = p.run.txPaused = false; };
    case proto::kFnStartTx:
        return [](Port& p) {
            p.run.txRunning = true;
            p.run.txPaused = false;
            ++p.run.txStarts;
        };
    case proto::kFnPauseTx:
        // Pausing a port that is not transmitting leaves txPaused false.
        return [](Port& p) { p.run.txPaused = p.run.txRunning; };
    case proto::kFnResumeTx:
        return [](Port& p) { p.run.txPaused = false; };
    case proto::kFnStopRxCapture:
        return [](Port& p) {
            p.rx.captureOn = false;
            ++p.run.captureStops;
        };
    case proto::kFnStopUdf:
        return [](Port& p) { p.udf.running = false; };
    case proto::kFnStopCounters:
        return [](Port& p) { p.run.countersRunning = false; };
    case proto::kFnStartCounters:
        return [](Port& p) { p.run.countersRunning = true; };
    case proto::kFnClearCounters:
        // Clearing only counts the request, since no counter values are kept here.
        return [](Port& p) { ++p.run.counterClears; };
    case proto::kFnClearStreamCounters:
        return [](Port& p) { ++p.run.streamCounterClears; };
    default:
        return nullptr;
    }
}

// The commands with a payload that are acknowledged once decoded: why one was refused, or
// nothing for a function that is not one of them.
std::optional<Refusal> TesterCore::payloadCommand(const Command& c, Port& p, LinkEvents& events) {
    // Counters rise only on a successful decode. Time-stamp and trailer settings are stored by
    // their decoders without a counter.
    const uint8_t* f = c.frame;
    const size_t n = c.len;
    Refusal r;
    switch (c.fn) {
    case proto::kFnRxConfig:
        if (!(r = decodeRxConfig(f, n, p.rx)))
            ++p.rx.frames;
        return r;
    case proto::kFnUdfConfig:
        if (!(r = decodeUdfConfig(f, n, p.udf))) {
            ++p.udf.frames;
            // A successful UDF configuration starts UDF; kFnStopUdf stops it again.
            p.udf.running = true;
        }
        return r;
    case proto::kFnTimeStamp:
        return decodeTimeStamp(f, n, p.timeStamp);
    case proto::kFnRxXTrailer:
        return decodeRxTrailer(f, n, p.rxTrailer);
    case proto::kFnTxXTrailer:
        return decodeTxTrailer(f, n, p.txTrailer);
    case proto::kFnMode:
        if (!(r = decodeMode(f, n, mode_)))
            ++mode_.commands;
        return r;
    case proto::kFnPhyWrite: {
        PhyWrite w;
        if (!(r = decodePhyWrite(f, n, w))) {
            ++p.phyWrites;
            p.phy.write(w.reg, w.value, events);
        }
        return r;
    }
    case proto::kFnTemplateHeader: {
        TemplateHeader h;
        if (!(r = decodeTemplateHeader(f, n, h)))
            p.templates.onHeader(h);
        return r;
    }
    case proto::kFnTemplateData: {
        bool orphan = false;
        if (!(r = p.templates.onData(f, n, orphan)) && orphan)
            ++stats_.orphanFrames;
        return r;
    }
    case proto::kFnFpgaControl:
        return fpgaControl(c);
    case proto::kFnFpgaBlock:
        return fpgaBlock(c);
    default:
        return std::nullopt;
    }
}

Refusal TesterCore::fpgaControl(const Command& c) {
    FpgaControl control;
    if (const Refusal r = decodeFpgaControl(c.frame, c.len, control))
        return r;
    if (control.begin) {
        // A "begin" frame discards the previous transfer and image, keeping only the count of
        // transfers. Any other control frame only marks the transfer ended.
        const uint32_t transfers = fpga_.transfers + 1;
        fpga_ = FpgaTransfer{};
        fpga_.transfers = transfers;
        fpga_.begun = true;
        fpga_.announcedBlocks = control.blocksMinusOne + 1u;
    } else {
        fpga_.ended = true;
    }
    return {};
}

Refusal TesterCore::fpgaBlock(const Command& c) {
    uint8_t block[proto::kFpgaBlockLen];
    if (const Refusal r = decodeFpgaBlock(c.frame, c.len, block))
        return r;
    // A block outside a transfer is acknowledged but kept nowhere.
    if (!fpga_.begun || fpga_.finished || fpga_.blocksReceived >= kMaxFpgaBlocks) {
        ++stats_.orphanFrames;
        return {};
    }
    fpga_.image.insert(fpga_.image.end(), block, block + sizeof block);
    ++fpga_.blocksReceived;
    return {};
}

// The commands answered otherwise than by a plain acknowledgement, and unknown functions.
void TesterCore::answeringCommand(const Command& c, Port& p, Outbox& out) {
    // These three functions have no payload and must be exactly 60 bytes long.
    const bool noPayload = c.fn == proto::kFnUploadAck || c.fn == proto::kFnFpgaFinished ||
                           c.fn == proto::kFnBoardStatus;
    if (noPayload && c.len != proto::kMinFrameLen)
        return refuse(lengthRefusal(kNot60));
    switch (c.fn) {
    case proto::kFnUploadAck:
        // It returns before hostMac_ is updated, since nothing is sent.
        ++p.run.uploadAcks; // answered with nothing
        return;
    case proto::kFnPhyRead: {
        uint8_t reg = 0;
        if (const Refusal r = decodePhyRead(c.frame, c.len, reg))
            return refuse(r);
        ++p.phyReads;
        if (OutFrame* f =
                start(out, OutKind::Response, proto::replyCode(c.fn, c.port), replyTo_.data())) {
            // The reply carries the register value at byte 16 and echoes the register number at
            // byte 18.
            putBe16(f->bytes + 16, p.phy.read(reg));
            putBe16(f->bytes + 18, reg);
        }
        break;
    }
    case proto::kFnFpgaFinished:
        fpgaFinished(c, out);
        break;
    case proto::kFnBoardStatus:
        if (OutFrame* f =
                start(out, OutKind::Response, proto::replyCode(c.fn, c.port), replyTo_.data())) {
            putBe16(f->bytes + 20, opts_.debugNumber);
            f->bytes[22] = opts_.hwMajor;
            f->bytes[23] = opts_.hwMinor;
        }
        break;
    default:
        // Unknown functions get no reply and leave hostMac_ as it was.
        return bad(stats_.badUnknownCode, "unknown command code");
    }
    std::memcpy(hostMac_.data(), replyTo_.data(), 6);
}

void TesterCore::fpgaFinished(const Command& c, Outbox& out) {
    // The acknowledgement is queued before any "configured" report.
    std::memcpy(hostMac_.data(), replyTo_.data(), 6);
    respond(out, proto::ackCode(c.fn, c.port));
    // An FPGA configures once it was given an image.
    if (fpga_.begun && !fpga_.finished && fpga_.blocksReceived > 0) {
        OutFrame* f = start(out, OutKind::Report, proto::kCodeFpgaConfigured, hostMac_.data());
        if (f)
            f->delayUs = opts_.fpgaConfiguredDelayUs;
        fpga_.configuredSent = f != nullptr;
    }
    fpga_.finished = true;
}

void TesterCore::setLinkPartner(int port, const LinkPartner& partner, Outbox& out) {
    // Port numbers other than 1 and 2 are ignored, and no reports are sent for them.
    if (port != 1 && port != 2)
        return;
    LinkEvents ev;
    ports_[static_cast<size_t>(port - 1)].phy.setPartner(partner, ev);
    linkReports(port - 1, ev, out);
}

std::array<uint8_t, 6> TesterCore::reportAddress() const {
    // The address that the next report would go to: the last host answered, or broadcast when that
    // option is set.
    std::array<uint8_t, 6> a = hostMac_;
    if (opts_.replyBroadcast)
        std::memcpy(a.data(), kBroadcast, 6);
    return a;
}

PhyState TesterCore::phy(int port) const {
    // Port 2 maps to index 1; any other number reads port 1. The PHY counters kept on Port are
    // merged into the copy returned.
    const Port& p = ports_[port == 2 ? 1 : 0];
    PhyState s = p.phy.state();
    s.writes = p.phyWrites;
    s.reads = p.phyReads;
    s.linkReports = p.linkReports;
    return s;
}

// A snapshot built by copying; later frames do not change a state already returned.
TesterState TesterCore::state() const {
    TesterState s;
    s.mode = mode_;
    for (size_t i = 0; i < 2; ++i) {
        const Port& p = ports_[i];
        PortState& ps = s.ports[i];
        ps.phy = phy(static_cast<int>(i + 1));
        ps.templates = p.templates.templates();
        ps.rx = p.rx;
        ps.udf = p.udf;
        ps.txTrailer = p.txTrailer;
        ps.rxTrailer = p.rxTrailer;
        ps.timeStamp = p.timeStamp;
        ps.run = p.run;
    }
    s.fpga = fpga_;
    s.stats = stats_;
    return s;
}

} // namespace qx::emu
