// Per-port commands: link mode and PHY access, flow control, transmit and counters, stream
// counters, time stamp, templates, receive configuration, capture, UDF counters, trailers.
#include "api/link.h"
#include "api/proto/mode_record.h"
#include "api/proto/phy.h"
#include "api/proto/port_commands.h"
#include "api/proto/rx_config.h"
#include "api/proto/templates.h"
#include "api/qx250vtapi.h"

using qx::api::Link;
namespace proto = qx::proto;

namespace {

// Ports other than 1 and 2 are refused: the frame codes would silently address port 2.
bool validPort(uint32_t port) {
    return port == 1 || port == 2;
}

// Most transmit, PHY and configuration calls refuse to run unless the link is in this state.
bool inPgMode() {
    return Link::instance().state() == qx::api::kPg;
}

// A frame with only a command code; success means the acknowledgement for this function and port
// arrived.
bool sendCommand(unsigned port, uint8_t fn) {
    const auto f = proto::commandFrame(proto::commandCode(fn, port));
    return Link::instance().sendAndWait(f.data(), f.size(), port, proto::ackCode(fn, port));
}

// Works for any frame size; the ack code is derived from the same function and port as the frame.
template <size_t N> bool sendAcked(const std::array<uint8_t, N>& f, unsigned port, uint8_t fn) {
    return Link::instance().sendAndWait(f.data(), f.size(), port, proto::ackCode(fn, port));
}

bool phyWrite(unsigned port, uint8_t reg, uint16_t value) {
    return sendAcked(proto::phyWriteFrame(port, reg, value), port, proto::kFnPhyWrite);
}

// Waits for the reply code, not an ack. The value read is not returned: SetFlowControl takes it
// from the port's PHY mirror after a delay.
bool phyRead(unsigned port, uint8_t reg) {
    const auto f = proto::phyReadFrame(port, reg);
    return Link::instance().sendAndWait(f.data(), f.size(), port,
                                        proto::replyCode(proto::kFnPhyRead, port));
}

// The port's receive configuration from its saved settings, with the given capture state.
bool sendRxConfig(unsigned port, bool captureOn) {
    Link& link = Link::instance();
    const auto& st = link.settings(port);
    // Built from the saved capture settings, flow-control and bit-error-test flags, with capture
    // state passed in separately.
    const auto f = proto::rxConfigFrame(port, st.capture, captureOn, st.flowControl.Enable != 0,
                                        st.bertEnable != 0);
    // An empty frame, when the settings cannot be encoded, gives false without sending anything.
    return f && sendAcked(*f, port, proto::kFnRxConfig);
}

uint16_t simpleCommand(uint32_t arg, uint8_t fn, bool needsPg) {
    // Only the low 8 bits select the port, so 0x0102 addresses port 2 and higher bits are ignored.
    const unsigned port = arg & 0xFF;
    if (!validPort(port) || (needsPg && !inPgMode()))
        return 0;
    return sendCommand(port, fn) ? 1 : 0;
}

} // namespace

extern "C" {

QX_API uint16_t Torvo_LC_SetMediaType(MediaTypeArgs a) {
    if (!validPort(a.Port))
        return 0;
    // The saved flow-control state is passed into the media-type register writes.
    const bool fc = Link::instance().settings(a.Port).flowControl.Enable != 0;
    for (auto [reg, value] : proto::mediaTypeWrites(a.MediaType, a.AbilityMask, fc))
        phyWrite(a.Port, reg, value);
    return 1;
}

QX_API uint16_t Torvo_LC_SetFlowControl(FlowControlArgs a) {
    if (!validPort(a.Port) || !inPgMode())
        return 0;
    Link& link = Link::instance();
    auto& mirror = link.port(a.Port).phy;
    // Read register 4, then wait so that its value can reach the mirror before it is loaded.
    phyRead(a.Port, 4);
    link.delay(1000);
    uint16_t reg4 = mirror[proto::kPhyIndex4].load(std::memory_order_acquire);
    // Sets or clears only bit 0x0400, so 0x01E1 becomes 0x05E1 when enabling.
    reg4 = a.Enable != 0 ? (reg4 | 0x0400) : (reg4 & ~0x0400);
    phyWrite(a.Port, 4, reg4);
    phyRead(a.Port, 0);
    link.delay(1000);
    // Restart auto-negotiation; an OR, since the bit may still be set in what was read.
    phyWrite(a.Port, 0, mirror[proto::kPhyIndex0].load(std::memory_order_acquire) | 0x0200);
    // Saved before the resend, so the receive configuration carries the new flow-control flag
    // along with the current capture state.
    link.settings(a.Port).flowControl = a;
    return sendRxConfig(a.Port, link.port(a.Port).captureOn.load() != 0) ? 1 : 0;
}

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

QX_API uint16_t Torvo_LC_SetStreamCounter(StreamCounterArgs a) {
    if (!validPort(a.Port) || !inPgMode())
        return 0;
    Link& link = Link::instance();
    auto& mode = link.modeRecord();
    (a.Port == 1 ? mode.streamCounter1 : mode.streamCounter2) = a.Enable;
    if (!link.sendModeCommand())
        return 0;
    link.settings(a.Port).streamCounter = a;
    return 1;
}

QX_API uint16_t Torvo_LC_SetTimeStamp(TimeStampArgs a) {
    if (!validPort(a.Port))
        return 0;
    const auto f = proto::timeStampFrame(a.Port, a.Mode, a.Value);
    // An empty frame, for a mode and value that cannot be encoded, gives 0.
    return f && sendAcked(*f, a.Port, proto::kFnTimeStamp) ? 1 : 0;
}

QX_API uint16_t Torvo_LC_ReadPHY(PhyReadArgs a) {
    if (!validPort(a.Port) || !inPgMode())
        return 0;
    return phyRead(a.Port, a.Register) ? 1 : 0;
}

QX_API uint16_t Torvo_LC_WritePHY(PhyWriteArgs a) {
    if (!validPort(a.Port) || !inPgMode())
        return 0;
    return phyWrite(a.Port, a.Register, a.Value) ? 1 : 0;
}

QX_API uint16_t Torvo_LC_FillTxPkt(TxPktTemplate t) {
    // Port is signed here; a negative value is refused before the conversion.
    if (t.Port < 0 || !validPort(static_cast<uint32_t>(t.Port)) || !inPgMode())
        return 0;
    const unsigned port = static_cast<unsigned>(t.Port);
    Link& link = Link::instance();
    // Every data frame is acknowledged with this one code.
    const uint16_t dataAck = proto::ackCode(proto::kFnTemplateData, port);
    // The header goes first and must be acknowledged; the data frames then follow in order, and
    // the first one left unacknowledged stops the rest.
    if (!sendAcked(proto::templateHeaderFrame(t), port, proto::kFnTemplateHeader))
        return 0;
    const auto frames = proto::templateDataFrames(t);
    if (frames.empty())
        return 0; // length out of range: only the header went out
    for (const auto& f : frames)
        if (!link.sendAndWait(f.data(), f.size(), port, dataAck))
            return 0;
    return 1;
}

QX_API uint16_t Torvo_LC_SetRxCaptureConfiguration(RxCaptureConfig c) {
    if (!validPort(c.Port))
        return 0;
    // A configuration that cannot be sent is not kept either, so later resends (capture,
    // flow control, bit-error test) keep working with the last good one.
    if (!proto::rxConfigValid(c))
        return 0;
    Link& link = Link::instance();
    // Saved and capture marked off before sending, so later resends from other calls use this
    // configuration with capture off.
    link.settings(c.Port).capture = c;
    link.port(c.Port).captureOn.store(0);
    if (!sendRxConfig(c.Port, false))
        return 0;
    // The UDF settings are sent from the same configuration; both sends must succeed for 1.
    return sendAcked(proto::udfFrame(c.Port, c), c.Port, proto::kFnUdfConfig) ? 1 : 0;
}

QX_API uint16_t Torvo_LC_StartRxCapture(uint32_t arg) {
    const unsigned port = arg & 0xFF;
    if (!validPort(port))
        return 0;
    Link& link = Link::instance();
    // The flag is what flow-control and bit-error-test calls pass on when they resend the receive
    // configuration.
    link.port(port).captureOn.store(1);
    if (!sendRxConfig(port, true))
        return 0;
    const auto ack = proto::commandFrame(proto::commandCode(proto::kFnUploadAck, port));
    // Sent without waiting for any acknowledgement, and its result is not checked.
    link.sendFrame(ack.data(), ack.size());
    return 1;
}

QX_API uint16_t Torvo_LC_StopRxCapture(uint32_t arg) {
    const unsigned port = arg & 0xFF;
    if (!validPort(port))
        return 0;
    // Cleared before the stop command, so later resends carry capture off.
    Link::instance().port(port).captureOn.store(0);
    return sendCommand(port, proto::kFnStopRxCapture) ? 1 : 0;
}

QX_API uint16_t Torvo_LC_StartRxUDFCounter(uint32_t arg) {
    const unsigned port = arg & 0xFF;
    if (!validPort(port))
        return 0;
    // Restarts the UDF counter from the capture configuration last saved by
    // SetRxCaptureConfiguration.
    const auto f = proto::udfFrame(port, Link::instance().settings(port).capture);
    return sendAcked(f, port, proto::kFnUdfConfig) ? 1 : 0;
}

QX_API uint16_t Torvo_LC_StopRxUDFCounter(uint32_t port) {
    return simpleCommand(port, proto::kFnStopUdf, false);
}

QX_API uint16_t Torvo_LC_SetRxBERT(uint32_t arg, uint32_t enable) {
    const unsigned port = arg & 0xFF;
    if (!validPort(port) || !inPgMode())
        return 0;
    Link& link = Link::instance();
    // The whole argument is saved, high bits included, while only its low byte selects the port.
    link.settings(port).bertPort = arg;
    link.settings(port).bertEnable = enable;
    return sendRxConfig(port, link.port(port).captureOn.load() != 0) ? 1 : 0;
}

QX_API uint16_t Torvo_LC_SetTxXTrailer(TxXTrailerArgs a) {
    if (!validPort(a.Port) || !inPgMode())
        return 0;
    const auto f = proto::txTrailerFrame(a.Port, a);
    // An empty frame, for trailer settings that cannot be encoded, gives 0 without sending.
    return f && sendAcked(*f, a.Port, proto::kFnTxXTrailer) ? 1 : 0;
}

QX_API uint16_t Torvo_LC_SetRxXTrailer(RxXTrailerArgs a) {
    if (!validPort(a.Port) || !inPgMode())
        return 0;
    const auto f = proto::rxTrailerFrame(a.Port, a);
    // As with the transmit trailer, settings that cannot be encoded give 0 and nothing is sent.
    return f && sendAcked(*f, a.Port, proto::kFnRxXTrailer) ? 1 : 0;
}

} // extern "C"
