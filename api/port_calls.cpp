// Port control calls (Torvo_LC_*): link mode and PHY access, flow control, transmit control,
// counters and stream counters, time stamp, board and link status.
//
// Called from inside the report callback (on the receive thread) a command is sent without
// waiting for its acknowledgement, which only this thread could deliver. The two calls that
// decide from a reply (flow control, link status) are refused there (0, nothing sent): they
// would act on stale register values.
#include "api/call_support.h"
#include "api/proto/media_code.h"
#include "api/proto/mode_record.h"
#include "api/proto/phy.h"
#include "api/proto/port_commands.h"
#include "api/qx250vtapi.h"

using namespace qx::api;
namespace proto = qx::proto;

namespace {

// True only when the port's acknowledgement for kFnPhyWrite came back; the report-callback rule in
// the header applies.
bool phyWrite(unsigned port, uint8_t reg, uint16_t value) {
    return sendAcked(proto::phyWriteFrame(port, reg, value), port, proto::kFnPhyWrite);
}

// Waits for the read reply, e.g. port 2 expects 0x6000 | 0x24 | 0x0100 = 0x6124. Callers then take
// the value from the port's phy mirror, so a missed reply leaves them the mirror's older value.
bool phyRead(unsigned port, uint8_t reg) {
    const auto f = proto::phyReadFrame(port, reg);
    return library().link.sendAndWait(f.data(), f.size(), port,
                                      proto::replyCode(proto::kFnPhyRead, port));
}

// The port is the low byte of arg, so 0x0102 gives port 2. Returns 1 only when the command was
// sent; 0 for a bad port, or when needsPg is set and PG mode is off.
uint16_t simpleCommand(uint32_t arg, uint8_t fn, bool needsPg) {
    return guarded([&]() -> uint16_t {
        const unsigned port = arg & 0xFF;
        if (!validPort(port) || (needsPg && !inPgMode()))
            return 0;
        return sendCommand(port, fn) ? 1 : 0;
    });
}

} // namespace

extern "C" {

// Each (register, value) pair depends on the media type, the ability mask and the port's stored
// flow-control Enable. Every write's result is ignored: 1 is returned once the port is valid.
QX_API uint16_t Torvo_LC_SetMediaType(MediaTypeArgs a) {
    return guarded([&]() -> uint16_t {
        if (!validPort(a.Port))
            return 0;
        const bool fc = library().settings(a.Port).flowControl.Enable != 0;
        for (auto [reg, value] : proto::mediaTypeWrites(a.MediaType, a.AbilityMask, fc))
            phyWrite(a.Port, reg, value);
        return 1;
    });
}

QX_API uint16_t Torvo_LC_SetFlowControl(FlowControlArgs a) {
    return guarded([&]() -> uint16_t {
        Library& lib = library();
        if (!validPort(a.Port) || !inPgMode() || lib.link.onReceiveThread())
            return 0;
        auto& mirror = lib.link.port(a.Port).phy;
        // Read-modify-write of register 4: the read refreshes the mirror, the delay gives the
        // reply time to land, and only bit 0x0400 changes, e.g. 0x01E1 becomes 0x05E1 when
        // enabling.
        phyRead(a.Port, 4);
        lib.link.delay(1000);
        uint16_t reg4 = mirror[proto::kPhyIndex4].load(std::memory_order_acquire);
        reg4 = a.Enable != 0 ? (reg4 | 0x0400) : (reg4 & ~0x0400);
        phyWrite(a.Port, 4, reg4);
        phyRead(a.Port, 0);
        lib.link.delay(1000);
        // Restart auto-negotiation; an OR, since the bit may still be set in what was read.
        phyWrite(a.Port, 0, mirror[proto::kPhyIndex0].load(std::memory_order_acquire) | 0x0200);
        // The setting is stored after the PHY writes, whatever they returned; the receive
        // configuration is then resent with the port's current capture flag, and that send alone
        // decides the result.
        lib.settings(a.Port).flowControl = a;
        return sendRxConfig(a.Port, lib.link.port(a.Port).captureOn.load() != 0) ? 1 : 0;
    });
}

// Transmit control needs PG mode; the counter calls below do not.
QX_API uint16_t Torvo_LC_StartTxPkt(uint32_t port) {
    return simpleCommand(port, proto::kFnStartTx, true);
}
QX_API uint16_t Torvo_LC_StopTxPkt(uint32_t port) {
    return simpleCommand(port, proto::kFnStopTx, true);
}
QX_API uint16_t Torvo_LC_PauseTxPkt(uint32_t port) {
    return simpleCommand(port, proto::kFnPauseTx, true);
}
QX_API uint16_t Torvo_LC_ResumeTxPkt(uint32_t port) {
    return simpleCommand(port, proto::kFnResumeTx, true);
}
QX_API uint16_t Torvo_LC_StartCounterStatistics(uint32_t port) {
    return simpleCommand(port, proto::kFnStartCounters, false);
}
QX_API uint16_t Torvo_LC_StopCounterStatistics(uint32_t port) {
    return simpleCommand(port, proto::kFnStopCounters, false);
}
QX_API uint16_t Torvo_LC_ClearCounterStatistics(uint32_t port) {
    return simpleCommand(port, proto::kFnClearCounters, false);
}
QX_API uint16_t Torvo_LC_ClearStreamCounterStatistics(uint32_t port) {
    return simpleCommand(port, proto::kFnClearStreamCounters, false);
}

// Port 1 sets streamCounter1 and any other valid port streamCounter2 in the shared mode record;
// the port's settings are stored only after the mode command was sent.
QX_API uint16_t Torvo_LC_SetStreamCounter(StreamCounterArgs a) {
    return guarded([&]() -> uint16_t {
        if (!validPort(a.Port) || !inPgMode())
            return 0;
        Library& lib = library();
        auto& mode = lib.modeRecord();
        (a.Port == 1 ? mode.streamCounter1 : mode.streamCounter2) = a.Enable;
        if (!lib.sendModeCommand())
            return 0;
        lib.settings(a.Port).streamCounter = a;
        return 1;
    });
}

QX_API uint16_t Torvo_LC_SetTimeStamp(TimeStampArgs a) {
    return guarded([&]() -> uint16_t {
        if (!validPort(a.Port))
            return 0;
        // When timeStampFrame yields no frame, 0 is returned and nothing is sent.
        const auto f = proto::timeStampFrame(a.Port, a.Mode, a.Value);
        return f && sendAcked(*f, a.Port, proto::kFnTimeStamp) ? 1 : 0;
    });
}

QX_API uint16_t Torvo_LC_ReadPHY(PhyReadArgs a) {
    return guarded([&]() -> uint16_t {
        if (!validPort(a.Port) || !inPgMode())
            return 0;
        // Returns only whether the reply came; the value itself is not returned here.
        return phyRead(a.Port, a.Register) ? 1 : 0;
    });
}

QX_API uint16_t Torvo_LC_WritePHY(PhyWriteArgs a) {
    return guarded([&]() -> uint16_t {
        if (!validPort(a.Port) || !inPgMode())
            return 0;
        return phyWrite(a.Port, a.Register, a.Value) ? 1 : 0;
    });
}

QX_API uint16_t Torvo_LC_GetBoardStatus(void) {
    return guarded([]() -> uint16_t {
        Link& link = library().link;
        // Always addressed as port 1: code 0x8000 | 0x80 = 0x8080, answered by 0x6080. After the
        // reply a further delay of 1500 runs before 1 is returned.
        const auto f = proto::commandFrame(proto::commandCode(proto::kFnBoardStatus, 1));
        if (!link.sendAndWait(f.data(), f.size(), 1, proto::kCodeBoardStatusReply))
            return 0;
        link.delay(1500);
        return 1;
    });
}

QX_API uint16_t Torvo_LC_GetLinkStatus(uint32_t port) {
    return guarded([&]() -> uint16_t {
        Link& link = library().link;
        if (!validPort(port) || link.onReceiveThread())
            return 0;
        if (link.lost()) {
            // The adapter is gone: the port's link is down, and nothing can be asked.
            link.deliverMediaReport(port, kMediaLinkDown);
            return 0;
        }
        // These are the four registers the media code is decoded from; each read's result is
        // ignored, so a missing reply leaves that register's older mirror value in the decode.
        static constexpr uint8_t kRegs[4] = {0, 1, 4, 5};
        for (uint8_t reg : kRegs)
            phyRead(port, reg);
        link.delay(1000);
        auto& p = link.port(port);
        const uint16_t media = proto::decodeMediaCode(
            p.phy[proto::kPhyIndex0].load(), p.phy[proto::kPhyIndex1].load(),
            p.phy[proto::kPhyIndex4].load(), p.phy[proto::kPhyIndex5].load());
        // The code is kept for the port and handed to the application as a media report, the same
        // path the lost-link branch takes with link down.
        p.mediaCode.store(media);
        link.deliverMediaReport(port, media);
        return 1;
    });
}

} // extern "C"
