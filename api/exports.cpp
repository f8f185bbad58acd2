// The exported functions of the link, the mode changes and the status queries.
#include "api/link.h"
#include "api/proto/media_code.h"
#include "api/proto/phy.h"
#include "api/qx250vtapi.h"

#include <cstring>

using qx::api::Link;
namespace proto = qx::proto;

namespace {

// Ports are numbered 1 and 2. Any other value is refused here before a frame goes out, because
// Link::port maps every number except 1 to the second port.
bool validPort(uint32_t port) {
    return port == 1 || port == 2;
}

// The API state is set before the mode command goes out, so it names the requested mode even when
// the command fails and 0 is returned.
template <typename Apply> uint16_t changeMode(Apply apply, int state) {
    Link& link = Link::instance();
    apply(link.modeRecord());
    link.setState(state);
    return link.sendModeCommand() ? 1 : 0;
}

} // namespace

extern "C" {

QX_API uint16_t Torvo_SYS_DetectTorvoDevice(char* description) {
    return Link::instance().detect(description);
}

QX_API uint16_t Torvo_SYS_ConnectToTorvoDevice(void) {
    return Link::instance().connect();
}

QX_API uint16_t Torvo_SYS_Init(ReportCallback callback) {
    return Link::instance().init(callback);
}

QX_API uint16_t Torvo_SYS_GetAPIVerNum(char* buffer) {
    if (buffer == nullptr)
        return 0;
    // The version is copied together with its terminating zero, so buffer must hold
    // strlen(kApiVersion) + 1 bytes. Only a null buffer yields 0.
    std::memcpy(buffer, qx::api::kApiVersion, std::strlen(qx::api::kApiVersion) + 1);
    return 1;
}

QX_API void Torvo_SYS_TerminateProcess(void) {
    Link::instance().terminate();
}

QX_API uint16_t Torvo_SYS_ChangeToTAPMode(void) {
    return changeMode(proto::applyTapMode, qx::api::kTapOrFn);
}

QX_API uint16_t Torvo_SYS_ChangeToPGMode(void) {
    return changeMode(proto::applyPgMode, qx::api::kPg);
}

// FN mode takes the same API state as TAP mode. The parameter is captured by value and handed to
// applyFnMode as it edits the record.
QX_API uint16_t Torvo_SYS_ChangeToFNMode(uint32_t parameter) {
    return changeMode([parameter](proto::ModeRecord& r) { proto::applyFnMode(r, parameter); },
                      qx::api::kTapOrFn);
}

QX_API uint16_t Torvo_SYS_ChangeToPLMode(void) {
    return changeMode(proto::applyPlMode, qx::api::kPl);
}

// No frame is sent here. The result only tells whether the library is in PL mode, as in the two
// calls that follow.
QX_API uint16_t Torvo_SYS_SetLocalDeviceAsMaster(void) {
    return Link::instance().state() == qx::api::kPl ? 1 : 0;
}

QX_API uint16_t Torvo_SYS_SetLocalDeviceAsSlave(void) {
    return Link::instance().state() == qx::api::kPl ? 1 : 0;
}

QX_API uint16_t Torvo_SYS_ConnectToSlave(uint32_t /*slave*/) {
    return Link::instance().state() == qx::api::kPl ? 1 : 0;
}

QX_API uint16_t Torvo_SYS_DisconnectFromSlave(void) {
    return 1;
}

QX_API void Torvo_SYS_SetMessagePump(MessagePump pump) {
    Link::instance().setMessagePump(pump);
}

QX_API uint16_t Torvo_LC_GetBoardStatus(void) {
    Link& link = Link::instance();
    // The board status command is sent on port 1 and waits for the board status reply. The 1500 ms
    // delay pumps the caller's events and returns at once on the receive thread.
    const auto f = proto::commandFrame(proto::commandCode(proto::kFnBoardStatus, 1));
    if (!link.sendAndWait(f.data(), f.size(), 1, proto::kCodeBoardStatusReply))
        return 0;
    link.delay(1500);
    return 1;
}

QX_API uint16_t Torvo_LC_GetLinkStatus(uint32_t port) {
    if (!validPort(port))
        return 0;
    Link& link = Link::instance();
    // PHY registers 0, 1, 4 and 5 are read one by one. After the 1000 ms delay, the code is
    // decoded from whatever the receive side has stored in the port's phy values.
    static constexpr uint8_t kRegs[4] = {0, 1, 4, 5};
    for (uint8_t reg : kRegs) {
        const auto f = proto::phyReadFrame(port, reg);
        link.sendAndWait(f.data(), f.size(), port, proto::replyCode(proto::kFnPhyRead, port));
    }
    link.delay(1000);
    auto& p = link.port(port);
    const uint16_t media =
        proto::decodeMediaCode(p.phy[proto::kPhyIndex0].load(), p.phy[proto::kPhyIndex1].load(),
                               p.phy[proto::kPhyIndex4].load(), p.phy[proto::kPhyIndex5].load());
    // The decoded code is stored first, then reported through the callback as a media report frame
    // stamped with the calendar seconds.
    p.mediaCode.store(media);
    link.deliverMediaReport(port, media);
    return 1;
}

} // extern "C"
