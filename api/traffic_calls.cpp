// Traffic calls (Torvo_LC_*): transmit templates, and the receive side: capture configuration,
// capture, UDF counters, bit-error test, trailers.
//
// Called from inside the report callback (on the receive thread) each frame is sent without
// waiting for its acknowledgement, which only this thread could deliver.
#include "api/call_support.h"
#include "api/proto/port_commands.h"
#include "api/proto/rx_config.h"
#include "api/proto/templates.h"
#include "api/qx250vtapi.h"

using namespace qx::api;
namespace proto = qx::proto;

extern "C" {

QX_API uint16_t Torvo_LC_FillTxPkt(TxPktTemplate t) {
    return guarded([&]() -> uint16_t {
        if (t.Port < 0 || !validPort(static_cast<uint32_t>(t.Port)) || !inPgMode())
            return 0;
        const unsigned port = static_cast<unsigned>(t.Port);
        Link& link = library().link;
        const uint16_t dataAck = proto::ackCode(proto::kFnTemplateData, port);
        if (!sendAcked(proto::templateHeaderFrame(t), port, proto::kFnTemplateHeader))
            return 0;
        const auto frames = proto::templateDataFrames(t);
        if (frames.empty())
            return 0; // length out of range: only the header went out
        for (const auto& f : frames)
            if (!link.sendAndWait(f.data(), f.size(), port, dataAck))
                return 0;
        return 1;
    });
}

QX_API uint16_t Torvo_LC_SetRxCaptureConfiguration(RxCaptureConfig c) {
    return guarded([&]() -> uint16_t {
        if (!validPort(c.Port))
            return 0;
        // A configuration that cannot be sent is not kept either, so later resends (capture,
        // flow control, bit-error test) keep working with the last good one.
        if (!proto::rxConfigValid(c))
            return 0;
        Library& lib = library();
        lib.settings(c.Port).capture = c;
        lib.link.port(c.Port).captureOn.store(0);
        if (!sendRxConfig(c.Port, false))
            return 0;
        return sendAcked(proto::udfFrame(c.Port, c), c.Port, proto::kFnUdfConfig) ? 1 : 0;
    });
}

QX_API uint16_t Torvo_LC_StartRxCapture(uint32_t arg) {
    return guarded([&]() -> uint16_t {
        const unsigned port = arg & 0xFF;
        if (!validPort(port))
            return 0;
        Link& link = library().link;
        link.port(port).captureOn.store(1);
        if (!sendRxConfig(port, true))
            return 0;
        link.sendUploadAck(port);
        return 1;
    });
}

QX_API uint16_t Torvo_LC_StopRxCapture(uint32_t arg) {
    return guarded([&]() -> uint16_t {
        const unsigned port = arg & 0xFF;
        if (!validPort(port))
            return 0;
        library().link.port(port).captureOn.store(0);
        return sendCommand(port, proto::kFnStopRxCapture) ? 1 : 0;
    });
}

QX_API uint16_t Torvo_LC_StartRxUDFCounter(uint32_t arg) {
    return guarded([&]() -> uint16_t {
        const unsigned port = arg & 0xFF;
        if (!validPort(port))
            return 0;
        const auto f = proto::udfFrame(port, library().settings(port).capture);
        return sendAcked(f, port, proto::kFnUdfConfig) ? 1 : 0;
    });
}

QX_API uint16_t Torvo_LC_StopRxUDFCounter(uint32_t arg) {
    return guarded([&]() -> uint16_t {
        const unsigned port = arg & 0xFF;
        if (!validPort(port))
            return 0;
        return sendCommand(port, proto::kFnStopUdf) ? 1 : 0;
    });
}

QX_API uint16_t Torvo_LC_SetRxBERT(uint32_t arg, uint32_t enable) {
    return guarded([&]() -> uint16_t {
        const unsigned port = arg & 0xFF;
        if (!validPort(port) || !inPgMode())
            return 0;
        Library& lib = library();
        lib.settings(port).bertPort = arg;
        lib.settings(port).bertEnable = enable;
        return sendRxConfig(port, lib.link.port(port).captureOn.load() != 0) ? 1 : 0;
    });
}

QX_API uint16_t Torvo_LC_SetTxXTrailer(TxXTrailerArgs a) {
    return guarded([&]() -> uint16_t {
        if (!validPort(a.Port) || !inPgMode())
            return 0;
        const auto f = proto::txTrailerFrame(a.Port, a);
        return f && sendAcked(*f, a.Port, proto::kFnTxXTrailer) ? 1 : 0;
    });
}

QX_API uint16_t Torvo_LC_SetRxXTrailer(RxXTrailerArgs a) {
    return guarded([&]() -> uint16_t {
        if (!validPort(a.Port) || !inPgMode())
            return 0;
        const auto f = proto::rxTrailerFrame(a.Port, a);
        return f && sendAcked(*f, a.Port, proto::kFnRxXTrailer) ? 1 : 0;
    });
}

} // extern "C"
