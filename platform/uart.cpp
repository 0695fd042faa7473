// The PC's serial hardware as the door's driver programs it: four 8250/16550 UARTs at the
// usual COM addresses, the 8259 interrupt controller (mask register 21h, end-of-interrupt at
// 20h), the interrupt vector table and the processor's interrupt flag. Each UART's far side is
// its line (line.h). An IRQ is raised whenever a UART has an enabled condition pending, OUT2
// connects it to the 8259, the IRQ is unmasked and not in service, and interrupts are enabled;
// this is checked at every port access, whenever interrupts are enabled again, and at each
// poll step.
#include <array>
#include <cstdint>

#include "platform/hardware.h"
#include "platform/line.h"

namespace platform {
namespace {

// Register offsets and bits of the UART.
constexpr uint8_t IerReceived = 0x01, IerTransmit = 0x02, IerLineStatus = 0x04, IerModem = 0x08;
constexpr uint8_t LcrDivisorLatch = 0x80;
constexpr uint8_t McrDtr = 0x01, McrRts = 0x02, McrOut2 = 0x08;
constexpr uint8_t LsrDataReady = 0x01, LsrThrEmpty = 0x20, LsrTxEmpty = 0x40;
constexpr uint8_t IirNone = 0x01, IirFifosOn = 0xC0;
constexpr uint8_t FcrEnable = 0x01;

// The interrupt identifications, highest priority first.
enum class Pending : uint8_t { None, LineStatus, Received, Transmit, Modem };

struct Uart {
  uint16_t Base;
  int Irq;
  uint8_t Ier = 0, Lcr = 0, Mcr = 0, Msr = 0, Scratch = 0, LineErrors = 0;
  uint16_t Divisor = 12;  // 9600 baud, as the BIOS leaves a port
  bool RxFull = false;
  uint8_t Rbr = 0;
  bool ThrePending = false;
  bool TxBusy = false;  // the line has to catch up before the holding register is free
  bool FifosOn = false;
  bool Opened = false;  // the line was set up
};

std::array<Uart, LineCount + 1> uarts;  // entries 1..4

uint8_t picMask = 0xB8;  // as the BIOS leaves it: timer, keyboard and cascade unmasked
uint8_t inService = 0;
uint8_t requested = 0;
uint8_t lineLevel = 0;  // IRQ lines as last seen, for the 8259's edge triggering
bool interruptsEnabled = true;

std::array<InterruptHandler, 256> vectors;

// What the BIOS leaves in the hardware interrupt vectors: acknowledge and return.
void DefaultIrqHandler() { PortOut(0x20, 0x20); }

void PowerOn() {
  uarts = {};
  const uint16_t bases[LineCount + 1] = {0, 0x3F8, 0x2F8, 0x3E8, 0x2E8};
  const int irqs[LineCount + 1] = {0, 4, 3, 4, 3};
  for (int com = 1; com <= LineCount; ++com) {
    uarts[com].Base = bases[com];
    uarts[com].Irq = irqs[com];
  }
  picMask = 0xB8;
  inService = 0;
  requested = 0;
  lineLevel = 0;
  interruptsEnabled = true;
  vectors.fill(nullptr);
  for (int v = 0x08; v <= 0x0F; ++v) vectors[v] = DefaultIrqHandler;
}

struct PowerOnAtStart {
  PowerOnAtStart() { PowerOn(); }
} powerOnAtStart;

Uart* UartAt(uint16_t port, int& offset) {
  for (int com = 1; com <= LineCount; ++com) {
    Uart& u = uarts[com];
    if (port >= u.Base && port < u.Base + 8) {
      offset = port - u.Base;
      return &u;
    }
  }
  return nullptr;
}

int ComOf(const Uart& u) { return static_cast<int>(&u - &uarts[0]); }

bool TransmitterEmpty(const Uart& u) { return !u.Opened || LineCanTake(ComOf(u)); }

// Pulls the next byte off the line when the receive buffer is free, follows the modem lines,
// and notes the transmitter becoming free.
void Refresh(Uart& u) {
  if (!u.Opened) return;
  int com = ComOf(u);
  if (!u.RxFull && LineReadByte(com, u.Rbr)) u.RxFull = true;
  if (u.TxBusy && LineCanTake(com)) {
    u.TxBusy = false;
    u.ThrePending = true;
  }
  uint8_t status = LineModemBits(com);
  uint8_t changed = static_cast<uint8_t>((status ^ u.Msr) & 0xF0);
  if (changed != 0) {
    uint8_t delta = 0;
    if (changed & LineCts) delta |= 0x01;
    if (changed & LineDsr) delta |= 0x02;
    if ((changed & LineRing) && !(status & LineRing)) delta |= 0x04;  // trailing edge only
    if (changed & LineCarrier) delta |= 0x08;
    u.Msr = static_cast<uint8_t>((u.Msr & 0x0F) | delta | status);
  }
}

Pending HighestPending(const Uart& u) {
  if ((u.Ier & IerLineStatus) && u.LineErrors != 0) return Pending::LineStatus;
  if ((u.Ier & IerReceived) && u.RxFull) return Pending::Received;
  if ((u.Ier & IerTransmit) && u.ThrePending) return Pending::Transmit;
  if ((u.Ier & IerModem) && (u.Msr & 0x0F)) return Pending::Modem;
  return Pending::None;
}

bool InterruptLine(const Uart& u) {
  return (u.Mcr & McrOut2) && HighestPending(u) != Pending::None;
}

// The 8259: a rising IRQ line is latched; the highest-priority request that is unmasked and
// above everything in service is delivered while interrupts are enabled. Entering a handler
// clears the interrupt flag, returning from it restores the flag (as IRET does).
void DeliverInterrupts() {
  uint8_t level = 0;
  for (int com = 1; com <= LineCount; ++com)
    if (InterruptLine(uarts[com])) level |= static_cast<uint8_t>(1u << uarts[com].Irq);
  requested |= static_cast<uint8_t>(level & ~lineLevel);
  lineLevel = level;
  while (interruptsEnabled) {
    int irq = -1;
    for (int i = 0; i < 8; ++i) {
      uint8_t bit = static_cast<uint8_t>(1u << i);
      if (inService & bit) break;  // nothing of lower priority gets through
      if ((requested & bit) && !(picMask & bit)) {
        irq = i;
        break;
      }
    }
    if (irq < 0) return;
    uint8_t bit = static_cast<uint8_t>(1u << irq);
    requested &= static_cast<uint8_t>(~bit);
    inService |= bit;
    InterruptHandler handler = vectors[0x08 + irq];
    interruptsEnabled = false;
    if (handler != nullptr) handler();
    else inService &= static_cast<uint8_t>(~bit);  // nobody home: as if acknowledged
    interruptsEnabled = true;
  }
}

void Service() {
  for (int com = 1; com <= LineCount; ++com) Refresh(uarts[com]);
  DeliverInterrupts();
}

void EndOfInterrupt() {
  for (int i = 0; i < 8; ++i) {
    uint8_t bit = static_cast<uint8_t>(1u << i);
    if (inService & bit) {
      inService &= static_cast<uint8_t>(~bit);
      return;
    }
  }
}

uint8_t ReadIir(Uart& u) {
  uint8_t fifo = u.FifosOn ? IirFifosOn : 0;
  switch (HighestPending(u)) {
    case Pending::LineStatus: return fifo | 0x06;
    case Pending::Received: return fifo | 0x04;
    case Pending::Transmit:
      u.ThrePending = false;  // reading the identification acknowledges this one
      return fifo | 0x02;
    case Pending::Modem: return fifo | 0x00;
    case Pending::None: break;
  }
  return fifo | IirNone;
}

uint8_t UartIn(Uart& u, int offset) {
  bool latch = u.Lcr & LcrDivisorLatch;
  switch (offset) {
    case 0:
      if (latch) return static_cast<uint8_t>(u.Divisor & 0xFF);
      u.RxFull = false;
      return u.Rbr;
    case 1: return latch ? static_cast<uint8_t>(u.Divisor >> 8) : u.Ier;
    case 2: return ReadIir(u);
    case 3: return u.Lcr;
    case 4: return u.Mcr;
    case 5: {
      uint8_t lsr = u.LineErrors;
      if (u.RxFull) lsr |= LsrDataReady;
      if (TransmitterEmpty(u)) lsr |= LsrThrEmpty;
      if (!u.Opened || LineDrained(ComOf(u))) lsr |= LsrTxEmpty;
      u.LineErrors = 0;
      return lsr;
    }
    case 6: {
      uint8_t msr = u.Msr;
      u.Msr &= 0xF0;
      return msr;
    }
    default: return u.Scratch;
  }
}

void Transmit(Uart& u, uint8_t byte) {
  if (u.Opened) LineWriteByte(ComOf(u), byte);
  // The byte is handed to the line at once, so the holding register is free again unless the
  // line has to catch up first.
  u.TxBusy = !TransmitterEmpty(u);
  u.ThrePending = !u.TxBusy;
}

void UartOut(Uart& u, int offset, uint8_t value) {
  bool latch = u.Lcr & LcrDivisorLatch;
  switch (offset) {
    case 0:
      if (latch) u.Divisor = static_cast<uint16_t>((u.Divisor & 0xFF00) | value);
      else Transmit(u, value);
      break;
    case 1:
      if (latch) {
        u.Divisor = static_cast<uint16_t>((u.Divisor & 0x00FF) | (value << 8));
      } else {
        u.Ier = value & 0x0F;
        // Enabling the transmitter interrupt while the holding register is empty raises it.
        if ((u.Ier & IerTransmit) && TransmitterEmpty(u)) u.ThrePending = true;
      }
      break;
    case 2: u.FifosOn = value & FcrEnable; break;
    case 3: {
      bool wasLatched = latch;
      u.Lcr = value;
      if (wasLatched && !(value & LcrDivisorLatch) && u.Opened && u.Divisor != 0)
        LineSettings(ComOf(u), 115200u / u.Divisor, value);
      break;
    }
    case 4: {
      u.Mcr = value & 0x1F;
      int com = ComOf(u);
      if (!u.Opened && (u.Mcr & (McrDtr | McrOut2))) {
        LineOpen(com);
        u.Opened = true;
        if (u.Divisor != 0) LineSettings(com, 115200u / u.Divisor, u.Lcr & 0x7F);
        u.Msr = LineModemBits(com);  // the state when the modem was switched on, no change yet
      }
      if (u.Opened) LineModemControl(com, u.Mcr & McrDtr, u.Mcr & McrRts);
      break;
    }
    case 7: u.Scratch = value; break;
    default: break;  // line and modem status are read-only
  }
}

}  // namespace

uint8_t PortIn(uint16_t port) {
  uint8_t value = 0xFF;  // nothing answers at an unused address
  int offset = 0;
  if (port == 0x21) {
    value = picMask;
  } else if (port == 0x20) {
    value = requested;
  } else if (Uart* u = UartAt(port, offset)) {
    Refresh(*u);
    value = UartIn(*u, offset);
  }
  Service();
  return value;
}

void PortOut(uint16_t port, uint8_t value) {
  int offset = 0;
  if (port == 0x21) {
    picMask = value;
  } else if (port == 0x20) {
    if (value == 0x20) EndOfInterrupt();
  } else if (Uart* u = UartAt(port, offset)) {
    Refresh(*u);
    UartOut(*u, offset, value);
  }
  Service();
}

void DisableInterrupts() { interruptsEnabled = false; }

void EnableInterrupts() {
  interruptsEnabled = true;
  Service();
}

InterruptHandler GetIntVec(uint8_t vector) { return vectors[vector]; }

void SetIntVec(uint8_t vector, InterruptHandler handler) { vectors[vector] = handler; }

void ServiceUarts() { Service(); }

void ResetUarts() { PowerOn(); }

}  // namespace platform
