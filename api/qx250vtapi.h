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

#ifdef __cplusplus
extern "C" {
#endif

/* Called with every frame the library passes up: the frame from its destination address on,
 * its length, and its time stamp (seconds, microseconds). The frame is valid only during the
 * call. Runs on the library's receive thread, except for the media report of
 * Torvo_LC_GetLinkStatus, which runs on the caller's thread. */
typedef void (*ReportCallback)(const uint8_t* frame, uint32_t length, uint32_t seconds,
                               uint32_t microseconds);

/* Called at least every 10 ms while the library waits, so the caller can serve its events. */
typedef void (*MessagePump)(void);

/* ---- Tester-wide ---- */

/* Finds the tester's adapter; writes its description (or "NULL Description") into the caller's
 * buffer of at least 1024 bytes. */
QX_API uint16_t Torvo_SYS_DetectTorvoDevice(char* description);
QX_API uint16_t Torvo_SYS_ConnectToTorvoDevice(void);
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

/* ---- Per port ---- */

/* Board status request; the reply reaches the callback. Returns after a 1500 ms delay. */
QX_API uint16_t Torvo_LC_GetBoardStatus(void);
/* Reads PHY registers 0, 1, 4, 5 of the port, decodes the media code and hands a media report
 * to the callback on the calling thread. Always 1. */
QX_API uint16_t Torvo_LC_GetLinkStatus(uint32_t port);

#ifdef __cplusplus
}
#endif

#endif /* QX250VTAPI_H */
