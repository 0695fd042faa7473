// The interrupt-driven serial driver: up to four ports, each with its own record, input and
// output rings and interrupt handler, on the UART, 8259 and vector table of the platform.
// The console layer opens one port per call; the exit handler closes whatever is still open.
#pragma once
#include <cstdint>

#include "platform/hardware.h"

namespace bbs {

inline constexpr int PortTableSize = 15;  // entries 1..15; only 1..4 can be opened
inline constexpr int HandlerStackSize = 514;

// Modem status bits as the callers use them.
inline constexpr uint8_t MsrDeltaCts = 0x01;
inline constexpr uint8_t MsrCts = 0x10;
inline constexpr uint8_t MsrCarrier = 0x80;

inline constexpr uint8_t Xon = 0x11;
inline constexpr uint8_t Xoff = 0x13;

struct PortRecord {
  platform::InterruptHandler SavedVector;
  uint16_t BasePort;
  uint8_t IntVector;
  uint8_t IrqMask;
  uint8_t SavedPicMask;
  uint8_t ModemStatus;
  uint8_t ModemControl;
  uint8_t LineErrors;
  uint8_t InterruptEnable;
  bool XonXoff;
  bool TxHeld;
  bool XoffSent;
  bool BreakReceived;
  bool TxIdle;
  uint8_t* InBuffer;
  int16_t InSize;
  int16_t InCount;
  int16_t InHighWater;
  uint8_t* InWrite;
  uint8_t* InRead;
  uint8_t* InEnd;
  uint8_t* OutBuffer;
  int16_t OutSize;
  int16_t OutCount;
  uint8_t* OutWrite;
  uint8_t* OutRead;
  uint8_t* OutEnd;
  uint8_t* SavedStack;
  uint8_t* HandlerStack;
};

extern PortRecord* PortTable[PortTableSize + 1];

// Settings of the two ports without fixed assignments; constants of the program.
inline constexpr uint16_t Com3Base = 0x3E8;
inline constexpr uint8_t Com3IrqMask = 0x10;
inline constexpr uint8_t Com3Vector = 0x0C;
inline constexpr uint16_t Com4Base = 0x2E8;
inline constexpr uint8_t Com4IrqMask = 0x08;
inline constexpr uint8_t Com4Vector = 0x0B;

void ComInit();
bool ComOpen(int port, uint16_t baud, char parity, int dataBits, int stopBits, int inSize,
             int outSize, bool raiseDtrRts);
void ComClose(int port, bool dropDtr);
bool ComGetByte(int port, uint8_t& byte);
bool ComPeekByte(int port, uint8_t& byte);
bool ComPutByte(int port, uint8_t byte);
uint8_t ComModemStatus(int port);
bool ComSetFlowControl(int port, bool xonXoff);
void ComExitHandler();

}  // namespace bbs
