// Tester-wide calls (Torvo_SYS_*): detection and connection, the callback and the hooks, the
// version, termination, the operating modes and the PL-mode stubs. The FPGA download has a file
// of its own.
//
// Called from inside the report callback (on the receive thread): detection and connection are
// refused (0), since the link they would replace is running the caller; Init switches the
// callback; termination ends the process at once; mode changes are sent without waiting.
#include "api/call_support.h"
#include "api/proto/mode_record.h"
#include "api/qx250vtapi.h"

#include <cstdlib>
#include <cstring>

using namespace qx::api;
namespace proto = qx::proto;

namespace {

template <typename Apply> uint16_t changeMode(Apply apply, int state) {
    return guarded([&]() -> uint16_t {
        Library& lib = library();
        apply(lib.modeRecord());
        lib.setState(state);
        return lib.sendModeCommand() ? 1 : 0;
    });
}

uint16_t inPlMode() {
    return library().state() == kPl ? 1 : 0;
}

} // namespace

extern "C" {

QX_API uint16_t Torvo_SYS_DetectTorvoDevice(char* description) {
    return guarded([&]() -> uint16_t {
        Library& lib = library();
        if (lib.link.onReceiveThread()) {
            if (description != nullptr)
                std::strcpy(description, "NULL Description");
            return 0;
        }
        return lib.detect(description);
    });
}

QX_API uint16_t Torvo_SYS_ConnectToTorvoDevice(void) {
    return guarded([]() -> uint16_t {
        Library& lib = library();
        return lib.link.onReceiveThread() ? 0 : lib.connect();
    });
}

QX_API uint16_t Torvo_SYS_Init(ReportCallback callback) {
    return guarded([&] { return library().init(callback); });
}

QX_API uint16_t Torvo_SYS_GetAPIVerNum(char* buffer) {
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer, kApiVersion, std::strlen(kApiVersion) + 1);
    return 1;
}

QX_API void Torvo_SYS_TerminateProcess(void) {
    try {
        library().terminate();
    } catch (...) {
        // Whatever failed on the way, the process still ends as promised.
    }
    std::exit(1);
}

QX_API void Torvo_SYS_SetMessagePump(MessagePump pump) {
    library().link.setMessagePump(pump);
}

QX_API void Torvo_SYS_SetMessageBox(MessageBoxHook hook) {
    library().setMessageBox(hook);
}

QX_API uint16_t Torvo_SYS_ChangeToTAPMode(void) {
    return changeMode(proto::applyTapMode, kTapOrFn);
}

QX_API uint16_t Torvo_SYS_ChangeToPGMode(void) {
    return changeMode(proto::applyPgMode, kPg);
}

QX_API uint16_t Torvo_SYS_ChangeToFNMode(uint32_t parameter) {
    return changeMode([parameter](proto::ModeRecord& r) { proto::applyFnMode(r, parameter); },
                      kTapOrFn);
}

QX_API uint16_t Torvo_SYS_ChangeToPLMode(void) {
    return changeMode(proto::applyPlMode, kPl);
}

QX_API uint16_t Torvo_SYS_SetLocalDeviceAsMaster(void) {
    return inPlMode();
}

QX_API uint16_t Torvo_SYS_SetLocalDeviceAsSlave(void) {
    return inPlMode();
}

QX_API uint16_t Torvo_SYS_ConnectToSlave(uint32_t /*slave*/) {
    return inPlMode();
}

QX_API uint16_t Torvo_SYS_DisconnectFromSlave(void) {
    return 1;
}

} // extern "C"
