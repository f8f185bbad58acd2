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
constexpr uint8_t kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
} // namespace

TesterCore::TesterCore(const CoreOptions& opts) : opts_(opts) {
    for (size_t i = 0; i < 2; ++i)
        ports_[i].phy = PhyModel(opts.partners[i]);
}

void TesterCore::bad(uint64_t& counter, const char* reason) {
    ++counter;
    ++stats_.badFrames;
    stats_.lastBadReason = reason;
}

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

void TesterCore::handleFrame(const uint8_t* frame, size_t len, Outbox& out) {
    ++stats_.framesIn;
    WireReader r(frame, len);
    const uint16_t etherType = r.be16(proto::kOffEtherType);
    if (!r.ok()) {
        bad(stats_.badShort, "frame shorter than an Ethernet header");
        return;
    }
    if (etherType != proto::kEtherTypeControl && etherType != proto::kEtherTypeFirstPart) {
        ++stats_.foreignFrames;
        return;
    }
    ++stats_.controlFrames;
    const uint16_t code = r.be16(proto::kOffCode);
    if (!r.ok())
        return bad(stats_.badShort, "control frame without a code");
    if (etherType == proto::kEtherTypeFirstPart)
        return bad(stats_.badUnknownCode, "upload EtherType from the host");
    const uint8_t kind = code >> 8;
    if (kind != 0x80 && kind != 0x81)
        return bad(stats_.badUnknownCode, "code is not a command");
    const int pi = kind == 0x80 ? 0 : 1;
    const unsigned port = static_cast<unsigned>(pi + 1);
    const uint8_t fn = code & 0xFF;
    Port& p = ports_[static_cast<size_t>(pi)];
    std::memcpy(replyTo_.data(), frame + 6, 6);
    const uint16_t ack = proto::ackCode(fn, port);

    // Commands without payload: a plain 60-byte frame.
    auto plain = [&]() {
        if (len != proto::kMinFrameLen) {
            bad(stats_.badLength, "command frame length is not 60");
            return false;
        }
        return true;
    };
    const char* err = nullptr;
    LinkEvents events;

    switch (fn) {
    case proto::kFnStopTx:
        if (!plain())
            return;
        p.run.txRunning = false;
        p.run.txPaused = false;
        break;
    case proto::kFnStartTx:
        if (!plain())
            return;
        p.run.txRunning = true;
        p.run.txPaused = false;
        ++p.run.txStarts;
        break;
    case proto::kFnPauseTx:
        if (!plain())
            return;
        p.run.txPaused = p.run.txRunning;
        break;
    case proto::kFnResumeTx:
        if (!plain())
            return;
        p.run.txPaused = false;
        break;
    case proto::kFnStopRxCapture:
        if (!plain())
            return;
        p.rx.captureOn = false;
        ++p.run.captureStops;
        break;
    case proto::kFnRxConfig:
        if ((err = decodeRxConfig(frame, len, p.rx)))
            break;
        ++p.rx.frames;
        break;
    case proto::kFnStopUdf:
        if (!plain())
            return;
        p.udf.running = false;
        break;
    case proto::kFnUdfConfig:
        if ((err = decodeUdfConfig(frame, len, p.udf)))
            break;
        ++p.udf.frames;
        p.udf.running = true;
        break;
    case proto::kFnStopCounters:
        if (!plain())
            return;
        p.run.countersRunning = false;
        break;
    case proto::kFnStartCounters:
        if (!plain())
            return;
        p.run.countersRunning = true;
        break;
    case proto::kFnClearCounters:
        if (!plain())
            return;
        ++p.run.counterClears;
        break;
    case proto::kFnClearStreamCounters:
        if (!plain())
            return;
        ++p.run.streamCounterClears;
        break;
    case proto::kFnTimeStamp:
        err = decodeTimeStamp(frame, len, p.timeStamp);
        break;
    case proto::kFnRxXTrailer:
        err = decodeRxTrailer(frame, len, p.rxTrailer);
        break;
    case proto::kFnTxXTrailer:
        err = decodeTxTrailer(frame, len, p.txTrailer);
        break;
    case proto::kFnMode:
        if ((err = decodeMode(frame, len, mode_)))
            break;
        ++mode_.commands;
        break;
    case proto::kFnUploadAck:
        if (!plain())
            return;
        ++p.run.uploadAcks;
        return; // the tester answers an upload acknowledgement with nothing
    case proto::kFnPhyWrite: {
        PhyWrite w;
        if ((err = decodePhyWrite(frame, len, w)))
            break;
        ++p.phyWrites;
        p.phy.write(w.reg, w.value, events);
        break;
    }
    case proto::kFnPhyRead: {
        uint8_t reg = 0;
        if ((err = decodePhyRead(frame, len, reg)))
            break;
        ++p.phyReads;
        OutFrame* f = start(out, OutKind::Response, proto::replyCode(fn, port), replyTo_.data());
        if (f) {
            putBe16(f->bytes + 16, p.phy.read(reg));
            putBe16(f->bytes + 18, reg);
        }
        std::memcpy(hostMac_.data(), replyTo_.data(), 6);
        return;
    }
    case proto::kFnTemplateHeader: {
        TemplateHeader h;
        if ((err = decodeTemplateHeader(frame, len, h)))
            break;
        p.templates.onHeader(h);
        break;
    }
    case proto::kFnTemplateData: {
        bool orphan = false;
        if ((err = p.templates.onData(frame, len, orphan)))
            break;
        if (orphan)
            ++stats_.orphanFrames;
        break;
    }
    case proto::kFnFpgaControl: {
        FpgaControl c;
        if ((err = decodeFpgaControl(frame, len, c)))
            break;
        if (c.begin) {
            const uint32_t transfers = fpga_.transfers + 1;
            fpga_ = FpgaTransfer{};
            fpga_.transfers = transfers;
            fpga_.begun = true;
            fpga_.announcedBlocks = c.blocksMinusOne + 1u;
        } else {
            fpga_.ended = true;
        }
        break;
    }
    case proto::kFnFpgaBlock: {
        uint8_t block[proto::kFpgaBlockLen];
        if ((err = decodeFpgaBlock(frame, len, block)))
            break;
        if (!fpga_.begun || fpga_.finished || fpga_.blocksReceived >= kMaxFpgaBlocks) {
            ++stats_.orphanFrames;
            break;
        }
        fpga_.image.insert(fpga_.image.end(), block, block + sizeof block);
        ++fpga_.blocksReceived;
        break;
    }
    case proto::kFnFpgaFinished:
        if (!plain())
            return;
        std::memcpy(hostMac_.data(), replyTo_.data(), 6);
        respond(out, ack);
        // An FPGA configures once it was given an image.
        if (fpga_.begun && !fpga_.finished && fpga_.blocksReceived > 0) {
            OutFrame* f = start(out, OutKind::Report, proto::kCodeFpgaConfigured, hostMac_.data());
            if (f)
                f->delayUs = opts_.fpgaConfiguredDelayUs;
            fpga_.configuredSent = f != nullptr;
        }
        fpga_.finished = true;
        return;
    case proto::kFnBoardStatus: {
        if (!plain())
            return;
        OutFrame* f = start(out, OutKind::Response, proto::replyCode(fn, port), replyTo_.data());
        if (f) {
            putBe16(f->bytes + 20, opts_.debugNumber);
            f->bytes[22] = opts_.hwMajor;
            f->bytes[23] = opts_.hwMinor;
        }
        std::memcpy(hostMac_.data(), replyTo_.data(), 6);
        return;
    }
    default:
        return bad(stats_.badUnknownCode, "unknown command code");
    }

    if (err) {
        // Length problems and values out of range alike: the frame is not answered.
        const bool size = std::strstr(err, "frame length") || std::strstr(err, "short frame");
        bad(size ? stats_.badLength : stats_.badValue, err);
        return;
    }
    std::memcpy(hostMac_.data(), replyTo_.data(), 6);
    respond(out, ack);
    linkReports(pi, events, out);
}

void TesterCore::setLinkPartner(int port, const LinkPartner& partner, Outbox& out) {
    if (port != 1 && port != 2)
        return;
    LinkEvents ev;
    ports_[static_cast<size_t>(port - 1)].phy.setPartner(partner, ev);
    linkReports(port - 1, ev, out);
}

std::array<uint8_t, 6> TesterCore::reportAddress() const {
    std::array<uint8_t, 6> a = hostMac_;
    if (opts_.replyBroadcast)
        std::memcpy(a.data(), kBroadcast, 6);
    return a;
}

PhyState TesterCore::phy(int port) const {
    const Port& p = ports_[port == 2 ? 1 : 0];
    PhyState s = p.phy.state();
    s.writes = p.phyWrites;
    s.reads = p.phyReads;
    s.linkReports = p.linkReports;
    return s;
}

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
