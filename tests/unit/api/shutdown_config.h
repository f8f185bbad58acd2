// The receive configuration the program sends to both ports at shutdown: all zero but the port,
// the length limits 1518 and 64 and capture flag bit 10.
#pragma once

#include "api/qx250vtapi.h"

inline RxCaptureConfig shutdownConfig(uint32_t port) {
    RxCaptureConfig c{};
    c.Port = port;
    c.LengthLimitHigh = 1518;
    c.LengthLimitLow = 64;
    c.CaptureFlags = 0x400;
    return c;
}
