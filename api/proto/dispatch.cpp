// Receive dispatch: control frames by code, foreign frames by the capture flags.
#include "api/proto/dispatch.h"

#include "api/proto/bytes.h"
#include "api/proto/media_code.h"

#include <cstring>

namespace qx::proto {

namespace {

RxOutcome handleUpload(uint8_t* frame, size_t len, uint16_t etherType, uint32_t sec, uint32_t usec,
                       unsigned port, PortRxState& p, DispatchSink& sink) {
    RxOutcome outcome = RxOutcome::Consumed;
    if (etherType == kEtherTypeFirstPart) {
        // Keep the first part with a control EtherType; a short one is padded with zeros so
        // the joined frame never carries stale bytes.
        std::memcpy(p.reassembly, frame, len);
        if (len < kUploadFirstPartLen)
            std::memset(p.reassembly + len, 0, kUploadFirstPartLen - len);
        putBe16(p.reassembly, kOffEtherType, kEtherTypeControl);
        p.twoPartPending = true;
    } else if (p.twoPartPending) {
        p.twoPartPending = false;
        const uint32_t n = FrameReader(p.reassembly, kReassemblyLen).be32(kUploadLengthOffset);
        // A length outside what the buffer holds, or a continuation shorter than the bytes it
        // announces, cannot be joined: the upload is dropped.
        if (n < kUploadFirstPartData || n > kUploadMaxLen ||
            len < kOffPayload + (n - kUploadFirstPartData)) {
            outcome = RxOutcome::UploadDiscarded;
        } else {
            std::memcpy(p.reassembly + kUploadFirstPartLen, frame + kOffPayload,
                        n - kUploadFirstPartData);
            sink.passUp(p.reassembly, n + kUploadDataOffset, sec, usec);
            outcome = RxOutcome::PassedUp;
        }
    } else {
        sink.passUp(frame, len, sec, usec);
        outcome = RxOutcome::PassedUp;
    }
    sink.sendUploadAck(port);
    return outcome;
}

RxOutcome handleControl(uint8_t* frame, size_t len, uint16_t etherType, uint16_t code, uint32_t sec,
                        uint32_t usec, PortRxState (&ports)[2], DispatchSink& sink);

} // namespace

RxOutcome dispatchFrame(uint8_t* frame, size_t len, uint32_t sec, uint32_t usec,
                        PortRxState (&ports)[2], DispatchSink& sink) {
    FrameReader r(frame, len);
    const uint16_t etherType = r.be16(kOffEtherType);
    if (len > kRxBufferLen || !r.ok())
        return RxOutcome::Dropped;

    if (etherType != kEtherTypeControl && etherType != kEtherTypeFirstPart) {
        if (ports[0].captureOn.load(std::memory_order_relaxed) == 0 &&
            ports[1].captureOn.load(std::memory_order_relaxed) == 0)
            return RxOutcome::Dropped;
        sink.passUp(frame, len, sec, usec);
        return RxOutcome::PassedUp;
    }

    const uint16_t code = r.be16(kOffCode);
    if (!r.ok())
        return RxOutcome::Dropped;
    // The report is handled before the wake-up, so a caller woken by a PHY read reply already
    // sees the new mirror value.
    const RxOutcome outcome = handleControl(frame, len, etherType, code, sec, usec, ports, sink);
    sink.wakeSlots(code);
    return outcome;
}

namespace {
RxOutcome handleControl(uint8_t* frame, size_t len, uint16_t etherType, uint16_t code, uint32_t sec,
                        uint32_t usec, PortRxState (&ports)[2], DispatchSink& sink) {
    const unsigned port = portOfCode(code);
    PortRxState& p = ports[port - 1];
    switch (code) {
    case kCodeUpload:
    case kCodeUpload | kPort2:
        return handleUpload(frame, len, etherType, sec, usec, port, p, sink);

    case kCodePortReport:
    case kCodePortReport | kPort2:
    case kCodeCounterReport:
    case kCodeCounterReport | kPort2:
    case kCodeBoardStatusReply:
        sink.passUp(frame, len, sec, usec);
        return RxOutcome::PassedUp;

    case kCodeLinkStatus:
    case kCodeLinkStatus | kPort2: {
        FrameReader r(frame, len);
        uint16_t regs[4];
        for (size_t i = 0; i < 4; ++i)
            regs[i] = r.be16(kOffLinkRegisters + 2 * i);
        if (!r.ok())
            return RxOutcome::Dropped;
        for (size_t i = 0; i < 4; ++i)
            p.phy[i].store(regs[i], std::memory_order_relaxed);
        const uint16_t media = decodeMediaCode(regs[0], regs[1], regs[2], regs[3]);
        p.mediaCode.store(media, std::memory_order_relaxed);
        sink.deliverMediaReport(port, media);
        return RxOutcome::Consumed;
    }

    case kCodePhyReadReply:
    case kCodePhyReadReply | kPort2: {
        FrameReader r(frame, len);
        const uint16_t value = r.be16(kOffPhyReplyValue);
        const uint16_t reg = r.be16(kOffPhyReplyRegister) & 0x1F;
        if (!r.ok())
            return RxOutcome::Dropped;
        // The callback sees the register number as the mirror takes it.
        putBe16(frame, kOffPhyReplyRegister, reg);
        const int index = reg == 0   ? kPhyIndex0
                          : reg == 1 ? kPhyIndex1
                          : reg == 4 ? kPhyIndex4
                                     : kPhyIndex5;
        p.phy[index].store(value, std::memory_order_release);
        sink.passUp(frame, len, sec, usec);
        return RxOutcome::PassedUp;
    }

    default:
        // Acknowledgements, FPGA configured, unknown codes: their only effect is the wake-up.
        return RxOutcome::Consumed;
    }
}
} // namespace

} // namespace qx::proto
