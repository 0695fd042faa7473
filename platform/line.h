// Inside the platform: between the simulated UARTs (uart.cpp, shared by both builds) and the
// far side of each port, the caller's line (a real byte stream in the Linux build, an
// in-memory one in the test build). Ports are numbered 1..4 as COM1..COM4.
#pragma once
#include <cstdint>

namespace platform {

inline constexpr int LineCount = 4;

// Modem status bits 4..7 as the line shows them.
inline constexpr uint8_t LineCts = 0x10;
inline constexpr uint8_t LineDsr = 0x20;
inline constexpr uint8_t LineRing = 0x40;
inline constexpr uint8_t LineCarrier = 0x80;

// ---- What each build's line layer provides -------------------------------------------------
// The UART raised DTR or OUT2: the line is set up (a listening line waits for its caller).
void LineOpen(int com);
// DTR and RTS as the modem control register now has them; DTR falling hangs up.
void LineModemControl(int com, bool dtr, bool rts);
// The speed and frame the driver programmed (a serial device takes them over).
void LineSettings(int com, uint32_t baud, uint8_t lineControl);
bool LineReadByte(int com, uint8_t& byte);  // a byte the caller sent, if one has arrived
void LineWriteByte(int com, uint8_t byte);  // never refused; LineCanTake says when to pause
bool LineCanTake(int com);                  // the line's send buffer has room
bool LineDrained(int com);                  // nothing of ours is waiting to go out
uint8_t LineModemBits(int com);             // CTS, DSR, RI, DCD
// Writes out what the door has sent so far; called before the program sleeps or waits, since
// the lines gather the bytes of a screen and send them together.
void FlushLines();

// ---- What uart.cpp provides to the line layers ---------------------------------------------
// Brings every UART up to date with its line and raises the interrupts that are due.
void ServiceUarts();
// Every UART, the interrupt controller, the vectors and the interrupt flag as after power-on.
void ResetUarts();

}  // namespace platform
