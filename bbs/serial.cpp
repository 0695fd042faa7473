// The interrupt-driven serial driver. The handler of each open port fills its input ring,
// empties its output ring one byte per transmitter-empty interrupt, follows XON/XOFF from the
// remote and records the modem status; the main line only moves the ring pointers it owns and
// disables interrupts around the counts. Ports 3 and 4 may share an IRQ with 1 and 2: their
// handlers pass the interrupt on to an earlier port's handler on the same line.
#include "bbs/serial.h"

#include <new>

#include "platform/dos.h"
#include "platform/hardware.h"
#include "platform/heap.h"

namespace bbs {

PortRecord* PortTable[PortTableSize + 1] = {};

namespace {

constexpr uint16_t PicCommand = 0x20, PicMask = 0x21;
constexpr uint8_t EndOfInterrupt = 0x20;
constexpr int RegData = 0, RegIer = 1, RegIir = 2, RegLcr = 3, RegMcr = 4, RegLsr = 5, RegMsr = 6;

struct PortAssignment {
  uint16_t Base;
  uint8_t IrqMask;
  uint8_t Vector;
};
constexpr PortAssignment Assignments[5] = {
    {0, 0, 0}, {0x3F8, 0x10, 0x0C}, {0x2F8, 0x08, 0x0B},
    {Com3Base, Com3IrqMask, Com3Vector}, {Com4Base, Com4IrqMask, Com4Vector}};

platform::ExitProcedure previousExitProc = nullptr;

// Ports in the order they were opened, so that the exit handler can close them the other way
// round: ports sharing an IRQ then put back the vectors they saved in turn, and the vector
// ends as it was before the first of them was opened.
int openOrder[PortTableSize];
int openCount = 0;

// Set by a handler that passes an interrupt on to an earlier one: whether the 8259 has been
// acknowledged already in this chain.
bool chainAcknowledged = false;
bool chaining = false;

void ForgetOpening(int port) {
  int kept = 0;
  for (int i = 0; i < openCount; ++i)
    if (openOrder[i] != port) openOrder[kept++] = openOrder[i];
  openCount = kept;
}

PortRecord* Open(int port) {
  return port >= 1 && port <= PortTableSize ? PortTable[port] : nullptr;
}

void Advance(uint8_t*& pointer, uint8_t* start, uint8_t* end) {
  if (++pointer == end) pointer = start;
}

void ComSendNext(PortRecord& r) {
  if (r.XonXoff && r.TxHeld) return;
  uint8_t byte = *r.OutRead;
  r.TxIdle = false;
  platform::PortOut(r.BasePort + RegData, byte);
  --r.OutCount;
  Advance(r.OutRead, r.OutBuffer, r.OutEnd);
}

void Receive(PortRecord& r) {
  uint8_t byte = platform::PortIn(r.BasePort + RegData);
  if (r.XonXoff) {
    uint8_t low = byte & 0x7F;
    if (low == Xoff) {
      r.TxHeld = true;
      return;
    }
    if (low == Xon) {
      r.TxHeld = false;
      if (r.OutCount > 0) ComSendNext(r);
      return;
    }
    if (r.InCount >= r.InHighWater && !r.XoffSent) {
      r.XoffSent = true;
      r.TxIdle = false;
      platform::PortOut(r.BasePort + RegData, Xoff);
    }
  }
  if (r.InCount < r.InSize) {
    *r.InWrite = byte;
    ++r.InCount;
    Advance(r.InWrite, r.InBuffer, r.InEnd);
  }  // else the ring is full and the byte is lost
}

// Serves every pending condition of the port's UART; true when it acknowledged the 8259.
bool ComService(PortRecord& r) {
  uint8_t iir = platform::PortIn(r.BasePort + RegIir);
  if (iir & 0x01) return false;
  platform::EnableInterrupts();
  while (!(iir & 0x01)) {
    switch ((iir >> 1) & 0x03) {
      case 0: r.ModemStatus = platform::PortIn(r.BasePort + RegMsr); break;
      case 1:
        r.TxIdle = true;
        if (r.OutCount > 0) ComSendNext(r);
        break;
      case 2: Receive(r); break;
      case 3: {
        uint8_t lsr = platform::PortIn(r.BasePort + RegLsr);
        if (lsr & 0x10) r.BreakReceived = true;
        r.LineErrors = lsr & 0x0E;
        break;
      }
    }
    iir = platform::PortIn(r.BasePort + RegIir);
  }
  platform::DisableInterrupts();
  platform::PortOut(PicCommand, EndOfInterrupt);
  return true;
}

void ComHandler1();
void ComHandler2();
void ComHandler3();
void ComHandler4();

bool IsDriverHandler(platform::InterruptHandler h) {
  return h == ComHandler1 || h == ComHandler2 || h == ComHandler3 || h == ComHandler4;
}

void HandlerEntry(int port) {
  bool earlier = chaining && chainAcknowledged;
  chaining = false;
  PortRecord* r = PortTable[port];
  bool served = false;
  if (r != nullptr) {
    uint8_t interrupted;  // where the interrupted program's stack stood
    r->SavedStack = &interrupted;
    served = ComService(*r);
    if ((port == 3 || port == 4) && IsDriverHandler(r->SavedVector)) {
      chainAcknowledged = earlier || served;
      chaining = true;
      r->SavedVector();
      return;
    }
  }
  // Last in its chain: when no handler found anything, the 8259 is still acknowledged, so
  // that it can deliver the next interrupt on this line.
  if (!served && !earlier) platform::PortOut(PicCommand, EndOfInterrupt);
}

void ComHandler1() { HandlerEntry(1); }
void ComHandler2() { HandlerEntry(2); }
void ComHandler3() { HandlerEntry(3); }
void ComHandler4() { HandlerEntry(4); }

constexpr platform::InterruptHandler Handlers[5] = {nullptr, ComHandler1, ComHandler2,
                                                    ComHandler3, ComHandler4};

bool ComSetLine(PortRecord& r, uint16_t baud, char parity, int dataBits, int stopBits) {
  if (baud == 0) return false;
  uint16_t divisor = static_cast<uint16_t>(115200u / baud);
  uint8_t control = 0;
  switch (parity) {
    case 'N': control = 0x00; break;
    case 'O': control = 0x08; break;
    case 'E': control = 0x18; break;
    case 'M': control = 0x28; break;
    case 'S': control = 0x38; break;
    default: return false;
  }
  if (dataBits < 5 || dataBits > 8) return false;
  control |= static_cast<uint8_t>(dataBits - 5);
  if (stopBits == 2) control |= 0x04;
  else if (stopBits != 1) return false;

  platform::DisableInterrupts();
  platform::PortOut(PicMask, platform::PortIn(PicMask) | r.IrqMask);
  platform::PortOut(r.BasePort + RegIer, 0);
  platform::PortOut(r.BasePort + RegIer, 0);
  platform::PortOut(r.BasePort + RegLcr, 0x80);
  platform::PortOut(r.BasePort + RegData, static_cast<uint8_t>(divisor & 0xFF));
  platform::PortOut(r.BasePort + RegIer, static_cast<uint8_t>(divisor >> 8));
  platform::PortOut(r.BasePort + RegLcr, control);
  platform::PortOut(r.BasePort + RegMcr, r.ModemControl);
  platform::PortOut(r.BasePort + RegIer, r.InterruptEnable);
  platform::PortOut(r.BasePort + RegIer, r.InterruptEnable);
  r.SavedPicMask = platform::PortIn(PicMask);
  platform::PortOut(PicMask, r.SavedPicMask & static_cast<uint8_t>(~r.IrqMask));
  platform::EnableInterrupts();
  return true;
}

void FreeRings(PortRecord& r) {
  platform::FreeMem(r.InBuffer, static_cast<uint32_t>(r.InSize));
  platform::FreeMem(r.OutBuffer, static_cast<uint32_t>(r.OutSize));
  platform::FreeMem(r.HandlerStack - HandlerStackSize, HandlerStackSize);
}

}  // namespace

void ComInit() {
  for (PortRecord*& entry : PortTable) entry = nullptr;
  openCount = 0;
  previousExitProc = platform::ExitProc;
  platform::ExitProc = ComExitHandler;
}

void ComExitHandler() {
  platform::ExitProc = previousExitProc;
  while (openCount > 0) ComClose(openOrder[openCount - 1], true);
  for (int port = 1; port <= PortTableSize; ++port)
    if (PortTable[port] != nullptr) ComClose(port, true);
}

bool ComOpen(int port, uint16_t baud, char parity, int dataBits, int stopBits, int inSize,
             int outSize, bool raiseDtrRts) {
  if (port < 1 || port > 4 || PortTable[port] != nullptr) return false;
  if (platform::MaxAvail() < sizeof(PortRecord)) return false;
  void* block = platform::GetMem(sizeof(PortRecord));
  auto* r = new (block) PortRecord{};
  r->BasePort = Assignments[port].Base;
  r->IrqMask = Assignments[port].IrqMask;
  r->IntVector = Assignments[port].Vector;
  auto freeRecord = [&] { platform::FreeMem(block, sizeof(PortRecord)); };
  if (inSize < 128 || outSize < 64 || inSize > 0x7FFF || outSize > 0x7FFF) {
    freeRecord();
    return false;
  }

  uint8_t* in = nullptr;
  uint8_t* out = nullptr;
  if (platform::MaxAvail() < static_cast<uint32_t>(inSize)) {
    freeRecord();
    return false;
  }
  in = static_cast<uint8_t*>(platform::GetMem(static_cast<uint32_t>(inSize)));
  if (platform::MaxAvail() < static_cast<uint32_t>(outSize)) {
    platform::FreeMem(in, static_cast<uint32_t>(inSize));
    freeRecord();
    return false;
  }
  out = static_cast<uint8_t*>(platform::GetMem(static_cast<uint32_t>(outSize)));
  if (platform::MaxAvail() < HandlerStackSize) {
    platform::FreeMem(out, static_cast<uint32_t>(outSize));
    platform::FreeMem(in, static_cast<uint32_t>(inSize));
    freeRecord();
    return false;
  }
  auto* stack = static_cast<uint8_t*>(platform::GetMem(HandlerStackSize));
  r->HandlerStack = stack + HandlerStackSize;

  r->InSize = static_cast<int16_t>(inSize);
  r->InHighWater = static_cast<int16_t>((2 * inSize) / 3);
  r->OutSize = static_cast<int16_t>(outSize);
  r->ModemControl = raiseDtrRts ? 0x0B : 0x08;
  r->XonXoff = r->TxHeld = r->XoffSent = r->BreakReceived = false;
  r->LineErrors = 0;
  r->TxIdle = true;
  r->InterruptEnable = 0x0F;
  r->InBuffer = r->InWrite = r->InRead = in;
  r->InEnd = in + inSize;
  r->InCount = 0;
  r->OutBuffer = r->OutWrite = r->OutRead = out;
  r->OutEnd = out + outSize;
  r->OutCount = 0;

  r->SavedVector = platform::GetIntVec(r->IntVector);
  platform::SetIntVec(r->IntVector, Handlers[port]);
  PortTable[port] = r;

  if (!ComSetLine(*r, baud, parity, dataBits, stopBits)) {
    platform::SetIntVec(r->IntVector, r->SavedVector);
    FreeRings(*r);
    freeRecord();
    PortTable[port] = nullptr;
    return false;
  }
  openOrder[openCount++] = port;

  platform::PortIn(r->BasePort + RegLsr);
  r->ModemStatus = platform::PortIn(r->BasePort + RegMsr);
  platform::PortIn(r->BasePort + RegData);
  platform::PortIn(r->BasePort + RegIir);
  return true;
}

void ComClose(int port, bool dropDtr) {
  PortRecord* r = Open(port);
  if (r == nullptr) return;
  platform::DisableInterrupts();
  platform::PortOut(r->BasePort + RegMcr, dropDtr ? 0 : (r->ModemControl & 0x03));
  uint8_t ownBit = r->SavedPicMask & r->IrqMask;
  platform::PortOut(PicMask, platform::PortIn(PicMask) | ownBit);
  FreeRings(*r);
  platform::SetIntVec(r->IntVector, r->SavedVector);
  platform::EnableInterrupts();
  platform::FreeMem(r, sizeof(PortRecord));
  PortTable[port] = nullptr;
  ForgetOpening(port);
}

bool ComGetByte(int port, uint8_t& byte) {
  PortRecord* r = Open(port);
  if (r == nullptr) return false;
  if (r->InCount == 0) {
    byte = 0xFF;
    return false;
  }
  byte = *r->InRead;
  platform::DisableInterrupts();
  --r->InCount;
  platform::EnableInterrupts();
  Advance(r->InRead, r->InBuffer, r->InEnd);
  // The remote was told to stop at the high-water mark; once the ring has drained to a third
  // it may go on.
  if (r->XoffSent && r->InCount < r->InSize / 3) {
    platform::DisableInterrupts();
    r->XoffSent = false;
    r->TxIdle = false;
    platform::PortOut(r->BasePort + RegData, Xon);
    platform::EnableInterrupts();
  }
  return true;
}

bool ComPeekByte(int port, uint8_t& byte) {
  PortRecord* r = Open(port);
  if (r == nullptr || r->InCount == 0) return false;
  byte = *r->InRead;
  return true;
}

bool ComPutByte(int port, uint8_t byte) {
  PortRecord* r = Open(port);
  if (r == nullptr) return false;
  bool queued = false;
  if (r->OutCount < r->OutSize) {
    *r->OutWrite = byte;
    platform::DisableInterrupts();
    ++r->OutCount;
    platform::EnableInterrupts();
    Advance(r->OutWrite, r->OutBuffer, r->OutEnd);
    queued = true;
  }
  platform::DisableInterrupts();
  if (r->TxIdle && r->OutCount > 0) ComSendNext(*r);
  platform::EnableInterrupts();
  return queued;
}

uint8_t ComModemStatus(int port) {
  PortRecord* r = Open(port);
  if (r == nullptr) return 0;
  platform::DisableInterrupts();
  uint8_t status = r->ModemStatus;
  r->ModemStatus = status & 0xF0;
  platform::EnableInterrupts();
  return status;
}

bool ComSetFlowControl(int port, bool xonXoff) {
  PortRecord* r = Open(port);
  if (r == nullptr) return false;
  r->XonXoff = xonXoff;
  r->TxHeld = false;
  r->XoffSent = false;
  r->InterruptEnable |= 0x02;
  platform::PortOut(r->BasePort + RegIer, r->InterruptEnable);
  return true;
}

}  // namespace bbs
