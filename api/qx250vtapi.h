/* QX250VTAPI: control library of the QX-250VT two-port Ethernet tester.
 *
 * Every function returns a 16-bit flag (1 success, 0 failure) unless it says otherwise, takes its
 * arguments by value and never throws. Port numbers are 1 (Port A) and 2 (Port B). Argument
 * records are packed and little-endian in memory; the library writes them big-endian on the wire.
 */
#ifndef QX250VTAPI_H
#define QX250VTAPI_H

#include <stdint.h>

#if defined(QX250VTAPI_BUILD)
#define QX_API __attribute__((visibility("default")))
#else
#define QX_API
#endif

/* ---- Argument records (packed, little-endian in memory, widened to whole 32-bit words) ---- */

#pragma pack(push, 1)

/* Media codes: 0..3 fixed 10 half, 10 full, 100 half, 100 full; 4 or above auto-negotiation. */
typedef struct MediaTypeArgs {
    uint8_t Port;
    uint8_t MediaType;
    uint8_t AbilityMask; /* bit 0 10 half, bit 1 10 full, bit 2 100 half, bit 3 100 full */
    uint8_t Reserved;
} MediaTypeArgs;

typedef struct FlowControlArgs {
    uint8_t Port;
    uint16_t Enable; /* nonzero: the port advertises and uses PAUSE */
    uint8_t Reserved;
} FlowControlArgs;

typedef struct PhyReadArgs {
    uint8_t Port;
    uint8_t Register;
    uint8_t Reserved[2];
} PhyReadArgs;

typedef struct PhyWriteArgs {
    uint8_t Port;
    uint8_t Ignored[2];
    uint16_t Value;
    uint8_t Register;
    uint8_t Reserved[2];
} PhyWriteArgs;

typedef struct StreamCounterArgs {
    uint16_t Port;
    uint16_t Enable;
} StreamCounterArgs;

typedef struct TimeStampArgs {
    uint8_t Port;
    uint8_t Mode; /* 0, 1 or 2 */
    uint16_t Value;
} TimeStampArgs;

/* One frame template of a port; 2096 bytes. */
typedef struct TxPktTemplate {
    int32_t Port;
    int32_t TemplateNo;   /* from 1 */
    int32_t LastTemplate; /* nonzero on the last template of the port */
    int32_t Byte21Low;
    int32_t Length;    /* frame length without FCS, 48 to 2032 */
    uint32_t FrameGap; /* bit times after each frame */
    int32_t Flags;
    int32_t Byte21High;
    uint32_t FrameCount; /* 0: without end */
    int32_t TrailerEnable;
    int32_t StreamId; /* 1 to 14 */
    uint8_t TrailerTag[4];
    int32_t LengthFlag;
    int32_t HeaderFlag;
    int32_t HeaderValue; /* 1 to 256 */
    uint32_t MaskBits;   /* 0 to 10 */
    uint8_t Data[2032];  /* the frame from its destination address on */
} TxPktTemplate;

/* One receive match filter: six fields (1 and 2 up to 6 bytes wide, 3 to 6 up to 4). */
typedef struct RxFilter {
    uint8_t Value1[6];
    uint8_t Value2[6];
    uint8_t Value3[4];
    uint8_t Value4[4];
    uint8_t Value5[4];
    uint8_t Value6[4];
    uint8_t Mask1[6];
    uint8_t Mask2[6];
    uint8_t Mask3[4];
    uint8_t Mask4[4];
    uint8_t Mask5[4];
    uint8_t Mask6[4];
    uint32_t Size[6];   /* bytes of each field: 0..6 (fields 1, 2), 0..4 (fields 3..6) */
    uint32_t Offset[6]; /* byte position in the received frame, 0..2047 */
} RxFilter;

typedef struct RxCaptureConfig {
    uint32_t Port;
    RxFilter FilterA;
    RxFilter FilterB;
    uint16_t LengthLimitHigh; /* 0..2047 */
    uint16_t LengthLimitLow;  /* 0..2047 */
    uint32_t CaptureFlags;    /* bits 0..10 */
    uint8_t UdfByte1;
    uint8_t UdfByte2;
    uint16_t UdfSelect1;
    uint16_t UdfSelect2;
} RxCaptureConfig;

typedef struct TxXTrailerArgs {
    uint16_t Port;
    uint16_t Position; /* 0..2047 */
    uint16_t Flag1;
    uint16_t Flag2;
    uint16_t Flag3;
    uint16_t Reserved;
} TxXTrailerArgs;

typedef struct RxXTrailerArgs {
    uint16_t Port;
    uint16_t Position; /* 0..2047 */
    uint16_t Enable;
    uint8_t Tag[4];
    uint16_t Reserved;
} RxXTrailerArgs;

#pragma pack(pop)

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(MediaTypeArgs) == 4 && sizeof(FlowControlArgs) == 4 &&
              sizeof(PhyReadArgs) == 4);
static_assert(sizeof(PhyWriteArgs) == 8 && offsetof(PhyWriteArgs, Value) == 3 &&
              offsetof(PhyWriteArgs, Register) == 5);
static_assert(offsetof(FlowControlArgs, Enable) == 1);
static_assert(sizeof(StreamCounterArgs) == 4 && sizeof(TimeStampArgs) == 4 &&
              offsetof(TimeStampArgs, Value) == 2);
static_assert(sizeof(TxPktTemplate) == 2096 && offsetof(TxPktTemplate, FrameGap) == 20 &&
              offsetof(TxPktTemplate, TrailerTag) == 44 &&
              offsetof(TxPktTemplate, MaskBits) == 60 && offsetof(TxPktTemplate, Data) == 64);
static_assert(sizeof(RxFilter) == 104 && offsetof(RxFilter, Mask1) == 28 &&
              offsetof(RxFilter, Size) == 56 && offsetof(RxFilter, Offset) == 80);
static_assert(sizeof(RxCaptureConfig) == 226 && offsetof(RxCaptureConfig, FilterB) == 108 &&
              offsetof(RxCaptureConfig, LengthLimitHigh) == 212 &&
              offsetof(RxCaptureConfig, CaptureFlags) == 216 &&
              offsetof(RxCaptureConfig, UdfByte1) == 220 &&
              offsetof(RxCaptureConfig, UdfSelect2) == 224);
static_assert(sizeof(TxXTrailerArgs) == 12 && sizeof(RxXTrailerArgs) == 12 &&
              offsetof(RxXTrailerArgs, Tag) == 6);
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Called with every frame the library passes up: the frame from its destination address on,
 * its length, and its time stamp (seconds, microseconds). The frame is valid only during the
 * call. Runs on the library's receive thread, except for the media report of
 * Torvo_LC_GetLinkStatus, which runs on the caller's thread.
 *
 * When the tester's adapter goes away or down, the library passes up a media report of link
 * down (media code 255) for both ports; from then on commands fail (0) until a new detection
 * and connection succeed.
 *
 * Calls made from inside the callback on the receive thread never wait for an acknowledgement
 * (only that thread could deliver it) and never call the message pump: commands are sent and
 * return 1 once sent. Refused there (0, nothing sent): Torvo_SYS_DetectTorvoDevice,
 * Torvo_SYS_ConnectToTorvoDevice, Torvo_LC_GetLinkStatus, Torvo_LC_SetFlowControl and
 * Torvo_SYS_DownloadFPGA. Torvo_SYS_Init may switch the callback there; Torvo_SYS_TerminateProcess
 * ends the process at once. No call lets an exception out; one that meets one returns 0. */
typedef void (*ReportCallback)(const uint8_t* frame, uint32_t length, uint32_t seconds,
                               uint32_t microseconds);

/* Called at least every 10 ms while the library waits (also while connecting opens the
 * capture), on the waiting caller's thread, so the caller can serve its events. */
typedef void (*MessagePump)(void);

/* ---- Tester-wide ---- */

/* Finds the tester's adapter; writes its description (or "NULL Description") into the caller's
 * buffer of at least 1024 bytes. */
QX_API uint16_t Torvo_SYS_DetectTorvoDevice(char* description);
QX_API uint16_t Torvo_SYS_ConnectToTorvoDevice(void);
/* Registers the callback (null: none). Returns once no call of the previous callback is running
 * on another thread, so what it uses may then be freed; may be called from inside it. */
QX_API uint16_t Torvo_SYS_Init(ReportCallback callback);
/* Copies the API version text with its terminating zero (8 bytes). */
QX_API uint16_t Torvo_SYS_GetAPIVerNum(char* buffer);
/* Stops the receive thread, closes the capture and ends the process with exit status 1. */
QX_API void Torvo_SYS_TerminateProcess(void) __attribute__((noreturn));

QX_API uint16_t Torvo_SYS_ChangeToTAPMode(void);
QX_API uint16_t Torvo_SYS_ChangeToPGMode(void);
QX_API uint16_t Torvo_SYS_ChangeToFNMode(uint32_t parameter);
QX_API uint16_t Torvo_SYS_ChangeToPLMode(void);

/* PL-mode stubs: they send nothing. */
QX_API uint16_t Torvo_SYS_SetLocalDeviceAsMaster(void);
QX_API uint16_t Torvo_SYS_SetLocalDeviceAsSlave(void);
QX_API uint16_t Torvo_SYS_ConnectToSlave(uint32_t slave);
QX_API uint16_t Torvo_SYS_DisconnectFromSlave(void);

/* Registers the function the library calls while it waits (null: just wait). */
QX_API void Torvo_SYS_SetMessagePump(MessagePump pump);

/* Shows the library's own messages (text, caption); default: the text on standard error. */
typedef void (*MessageBoxHook)(const char* text, const char* caption);
QX_API void Torvo_SYS_SetMessageBox(MessageBoxHook hook);

/* Loads an FPGA image file into the tester. */
QX_API uint16_t Torvo_SYS_DownloadFPGA(const char* path);

/* ---- Per port ---- */

/* Board status request; the reply reaches the callback. Returns after a 1500 ms delay. */
QX_API uint16_t Torvo_LC_GetBoardStatus(void);
/* Reads PHY registers 0, 1, 4, 5 of the port, decodes the media code and hands a media report
 * to the callback on the calling thread; 1. When the adapter is lost: a media report of link
 * down (255) and 0. */
QX_API uint16_t Torvo_LC_GetLinkStatus(uint32_t port);

/* Functions that take a port take it in the low byte of a 32-bit argument. Ports other than 1
 * and 2 are refused (0, nothing sent). Calls marked PG need PG mode; else they return 0 and
 * send nothing. */
QX_API uint16_t Torvo_LC_SetMediaType(MediaTypeArgs args);
QX_API uint16_t Torvo_LC_SetFlowControl(FlowControlArgs args); /* PG */
QX_API uint16_t Torvo_LC_StartTxPkt(uint32_t port);            /* PG */
QX_API uint16_t Torvo_LC_StopTxPkt(uint32_t port);             /* PG */
QX_API uint16_t Torvo_LC_PauseTxPkt(uint32_t port);            /* PG */
QX_API uint16_t Torvo_LC_ResumeTxPkt(uint32_t port);           /* PG */
QX_API uint16_t Torvo_LC_StartCounterStatistics(uint32_t port);
QX_API uint16_t Torvo_LC_StopCounterStatistics(uint32_t port);
QX_API uint16_t Torvo_LC_ClearCounterStatistics(uint32_t port);
QX_API uint16_t Torvo_LC_ClearStreamCounterStatistics(uint32_t port);
QX_API uint16_t Torvo_LC_SetStreamCounter(StreamCounterArgs args); /* PG */
QX_API uint16_t Torvo_LC_SetTimeStamp(TimeStampArgs args);
QX_API uint16_t Torvo_LC_ReadPHY(PhyReadArgs args);   /* PG; the value arrives as a reply */
QX_API uint16_t Torvo_LC_WritePHY(PhyWriteArgs args); /* PG */

QX_API uint16_t Torvo_LC_FillTxPkt(TxPktTemplate tmpl); /* PG */

QX_API uint16_t Torvo_LC_SetRxCaptureConfiguration(RxCaptureConfig config);
QX_API uint16_t Torvo_LC_StartRxCapture(uint32_t port);
QX_API uint16_t Torvo_LC_StopRxCapture(uint32_t port);
QX_API uint16_t Torvo_LC_StartRxUDFCounter(uint32_t port);
QX_API uint16_t Torvo_LC_StopRxUDFCounter(uint32_t port);
QX_API uint16_t Torvo_LC_SetRxBERT(uint32_t port, uint32_t enable); /* PG */
QX_API uint16_t Torvo_LC_SetTxXTrailer(TxXTrailerArgs args);        /* PG */
QX_API uint16_t Torvo_LC_SetRxXTrailer(RxXTrailerArgs args);        /* PG */

#ifdef __cplusplus
}
#endif

#endif /* QX250VTAPI_H */
