// Code numbers, EtherTypes and fixed sizes of the tester's control protocol. Shared by the library
// and the emulator; each decodes payloads with its own code.
//
//   0      6      12     14     16
//   +------+------+------+------+---------
//   | DA   | SA   | type | code | payload   (all fields big-endian)
//   +------+------+------+------+---------
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx::proto {

inline constexpr uint16_t kEtherTypeControl = 0xFFAC;
inline constexpr uint16_t kEtherTypeFirstPart = 0xFFAD; // first part of a two-part upload

inline constexpr size_t kHeaderLen = 16;
inline constexpr size_t kMinFrameLen = 60; // shortest frame without FCS; every command frame
inline constexpr size_t kOffEtherType = 12;
inline constexpr size_t kOffCode = 14;
inline constexpr size_t kOffPayload = 16;

inline constexpr uint8_t kHostMac[6] = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
inline constexpr uint8_t kBroadcastMac[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// High byte of a code: kind and port. A port-2 code is the port-1 code + 0x0100.
inline constexpr uint16_t kKindCommand = 0x8000;
inline constexpr uint16_t kKindAck = 0x4000;
inline constexpr uint16_t kKindReply = 0x6000;
inline constexpr uint16_t kKindReport = 0x2000;
inline constexpr uint16_t kKindUpload = 0x0000;
inline constexpr uint16_t kPort2 = 0x0100;

// Function numbers (low byte).
enum Fn : uint8_t {
    kFnStopTx = 0x00,
    kFnStartTx = 0x01,
    kFnPauseTx = 0x02,
    kFnResumeTx = 0x03,
    kFnStopRxCapture = 0x04,
    kFnRxConfig = 0x05,
    kFnStopUdf = 0x08,
    kFnUdfConfig = 0x09,
    kFnStopCounters = 0x0C,
    kFnStartCounters = 0x0D,
    kFnClearCounters = 0x0E,
    kFnClearStreamCounters = 0x0F,
    kFnTimeStamp = 0x11,
    kFnRxXTrailer = 0x15,
    kFnTxXTrailer = 0x16,
    kFnMode = 0x18,
    kFnUploadAck = 0x1F,
    kFnPhyWrite = 0x20,
    kFnPhyRead = 0x24,
    kFnTemplateHeader = 0x60,
    kFnTemplateData = 0x61,
    kFnFpgaControl = 0x70,
    kFnFpgaFinished = 0x71,
    kFnFpgaBlock = 0x72,
    kFnBoardStatus = 0x80,
};

// Codes the tester sends by itself (port-1 forms).
inline constexpr uint16_t kCodeUpload = 0x0000;
inline constexpr uint16_t kCodePortReport = 0x2001;
inline constexpr uint16_t kCodeLinkStatus = 0x2002;
inline constexpr uint16_t kCodeFpgaConfigured = 0x2003;
inline constexpr uint16_t kCodeCounterReport = 0x2010;
inline constexpr uint16_t kCodePhyReadReply = 0x6024;
inline constexpr uint16_t kCodeBoardStatusReply = 0x6080;

// Media report built by the library for the application only (never on the wire).
inline constexpr uint16_t kCodeMediaReportPort1 = 0x0400;
inline constexpr uint16_t kCodeMediaReportPort2 = 0x0410;
inline constexpr size_t kMediaReportLen = 18;

// Payload fields of received frames that the library or the program reads.
inline constexpr size_t kOffMediaCode = 16;        // media report: 16-17 media code
inline constexpr size_t kOffLinkRegisters = 16;    // link status: 16-23 PHY registers 0, 1, 4, 5
inline constexpr size_t kOffPhyReplyValue = 16;    // PHY read reply: 16-17 value
inline constexpr size_t kOffPhyReplyRegister = 18; // 18-19 register, low five bits count
inline constexpr size_t kOffBoardDebugNumber = 20; // board status reply: 20-21 debug number
inline constexpr size_t kOffBoardMajor = 22;       // 22 major version
inline constexpr size_t kOffBoardMinor = 23;       // 23 minor version

// Mode payload bits (byte 16, byte 17).
inline constexpr uint8_t kModeByte16Pg = 0x80;
inline constexpr uint8_t kModeByte16Pl = 0x40;
inline constexpr uint8_t kModeByte16Fpga = 0x20;
inline constexpr uint8_t kModeByte16Port1 = 0x02;
inline constexpr uint8_t kModeByte16Port2 = 0x01;
inline constexpr uint8_t kModeByte17Fn = 0x80;
inline constexpr uint8_t kModeByte17FnParam2 = 0x40;
inline constexpr uint8_t kModeByte17Stream1 = 0x20;
inline constexpr uint8_t kModeByte17Stream2 = 0x10;

// Two-part capture uploads.
inline constexpr size_t kUploadFirstPartLen = 784; // header, length, first 756 captured bytes
inline constexpr size_t kUploadFirstPartData = 756;
inline constexpr size_t kUploadDataOffset = 28;
inline constexpr size_t kUploadLengthOffset = 20;
inline constexpr size_t kUploadMaxLen = 2200; // largest n the reassembly buffer holds

// Media codes: fixed modes 0-3, the same reached by auto-negotiation 4-7, link down 255.
inline constexpr uint16_t kMedia10Half = 0;
inline constexpr uint16_t kMedia10Full = 1;
inline constexpr uint16_t kMedia100Half = 2;
inline constexpr uint16_t kMedia100Full = 3;
inline constexpr uint16_t kMediaNway10Half = 4;
inline constexpr uint16_t kMediaNway10Full = 5;
inline constexpr uint16_t kMediaNway100Half = 6;
inline constexpr uint16_t kMediaNway100Full = 7;
inline constexpr uint16_t kMediaLinkDown = 255;

// Other fixed frame sizes.
inline constexpr size_t kRxConfigFrameLen = 248;
inline constexpr size_t kFpgaBlockFrameLen = 272;
inline constexpr size_t kFpgaBlockLen = 256;
inline constexpr size_t kTemplateDataMax = 1012; // data bytes in the first data frame
inline constexpr size_t kTemplateDataFrameMax = 1044;

// The port a received code concerns: 2 when the port bit is set, else 1.
constexpr unsigned portOfCode(uint16_t code) {
    return (code & kPort2) != 0 ? 2 : 1;
}
// A report's or reply's code for a port, from its port-1 code.
constexpr uint16_t portCode(uint16_t port1Code, unsigned port) {
    return static_cast<uint16_t>(port1Code | (port == 1 ? 0 : kPort2));
}
// The media report's code for a port (its port bit is not the usual one).
constexpr uint16_t mediaReportCode(unsigned port) {
    return port == 1 ? kCodeMediaReportPort1 : kCodeMediaReportPort2;
}

// A command's code for a port (1 = port A; any other value addresses port B).
constexpr uint16_t commandCode(uint8_t fn, unsigned port) {
    return static_cast<uint16_t>(kKindCommand | fn | (port == 1 ? 0 : kPort2));
}
constexpr uint16_t ackCode(uint8_t fn, unsigned port) {
    return static_cast<uint16_t>(kKindAck | fn | (port == 1 ? 0 : kPort2));
}
constexpr uint16_t replyCode(uint8_t fn, unsigned port) {
    return static_cast<uint16_t>(kKindReply | fn | (port == 1 ? 0 : kPort2));
}

} // namespace qx::proto
