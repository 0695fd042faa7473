// The simulated UART and 8259 as a driver sees them through the port addresses: when an IRQ
// is delivered, what the identification register reports, and the end-of-interrupt.
#include <gtest/gtest.h>

#include <string>

#include "platform/hardware.h"
#include "platform/testing.h"
#include "platform/testing_line.h"

namespace {

// Offsets from Base used below: 0 data, 1 interrupt enable, 2 identification when read and FIFO
// control when written, 4 modem control, 5 line status, 6 modem status.
constexpr uint16_t Base = 0x3F8;  // COM1, IRQ4, vector 0Ch
int calls = 0;
bool acknowledge = true;

// One call may take several bytes: it reads data until bit 0 of the identification register is
// set, which means nothing is pending.
void CountingHandler() {
  ++calls;
  while (!(platform::PortIn(Base + 2) & 1)) platform::PortIn(Base);  // take the data
  // 20h written to port 20h is the end-of-interrupt; until it comes, the 8259 holds IRQ4 in
  // service and delivers no further request from it.
  if (acknowledge) platform::PortOut(0x20, 0x20);
}

class Uart : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::Reset();
    platform::testing::ResetLines();
    calls = 0;
    acknowledge = true;
    platform::SetIntVec(0x0C, CountingHandler);
  }
};

// The first row opens every gate; each other row closes exactly one, so a failure names the gate
// that leaks.
TEST_F(Uart, Irq4ReachesItsVectorOnlyWhenEveryGateIsOpen) {
  struct Case { bool out2, unmasked, enabled, receiveEnabled; int calls; };
  const Case cases[] = {
      {true, true, true, true, 1},  {false, true, true, true, 0}, {true, false, true, true, 0},
      {true, true, false, true, 0}, {true, true, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.out2 << c.unmasked << c.enabled << c.receiveEnabled);
    platform::testing::ResetLines();
    platform::SetIntVec(0x0C, CountingHandler);
    calls = 0;
    // 0x0B and 0x03 differ only in bit 3, OUT2, which gates the UART's interrupt line on a PC.
    platform::PortOut(Base + 4, c.out2 ? 0x0B : 0x03);
    platform::PortOut(Base + 1, c.receiveEnabled ? 0x01 : 0x00);
    // A set bit masks its line: 0xB8 is 0xA8 plus 0x10, bit 4, for IRQ4.
    platform::PortOut(0x21, c.unmasked ? 0xA8 : 0xB8);
    if (!c.enabled) platform::DisableInterrupts();
    platform::testing::FeedLine(1, "x");
    EXPECT_EQ(calls, c.calls);
    platform::EnableInterrupts();
  }
}

// Nothing is written to port 21h before the byte arrives, so this relies on IRQ4 being masked
// after the reset in SetUp. Unmasking alone must deliver the latched request, with no new byte.
TEST_F(Uart, AMaskedRequestIsDeliveredOnceUnmasked) {
  platform::PortOut(Base + 4, 0x0B);
  platform::PortOut(Base + 1, 0x01);
  platform::testing::FeedLine(1, "x");
  EXPECT_EQ(calls, 0);
  platform::PortOut(0x21, 0xA8);
  EXPECT_EQ(calls, 1);
}

TEST_F(Uart, WithoutEndOfInterruptTheLineStaysQuiet) {
  acknowledge = false;
  platform::PortOut(Base + 4, 0x0B);
  platform::PortOut(Base + 1, 0x01);
  platform::PortOut(0x21, 0xA8);
  platform::testing::FeedLine(1, "a");
  platform::testing::FeedLine(1, "b");
  EXPECT_EQ(calls, 1);
  // The handler still sends no acknowledgement, so this write ends the first interrupt and the
  // second call comes from within it.
  platform::PortOut(0x20, 0x20);
  EXPECT_EQ(calls, 2) << "the request latched meanwhile comes after the acknowledgement";
}

TEST_F(Uart, IdentificationReportsTheHighestPendingCondition) {
  platform::PortOut(Base + 4, 0x03);  // OUT2 off: conditions are only reported, never raised
  platform::PortOut(Base + 1, 0x0F);  // transmitter empty is pending at once
  platform::testing::SetCts(1, false);
  platform::testing::FeedLine(1, "r");
  EXPECT_EQ(platform::PortIn(Base + 2), 0x04) << "received data before the others";
  EXPECT_EQ(platform::PortIn(Base + 5) & 0x01, 0x01);
  EXPECT_EQ(platform::PortIn(Base), 'r');
  EXPECT_EQ(platform::PortIn(Base + 2), 0x02) << "then transmitter empty";
  EXPECT_EQ(platform::PortIn(Base + 2), 0x00) << "reading it acknowledged it; modem status left";
  // Bit 0 says CTS changed and bit 4 gives its level, so 0x01 means changed and now low. Reading
  // the register clears the change, which is why nothing is pending next.
  EXPECT_EQ(platform::PortIn(Base + 6) & 0x11, 0x01) << "CTS dropped";
  EXPECT_EQ(platform::PortIn(Base + 2), 0x01) << "nothing pending";
}

TEST_F(Uart, FifoControlShowsInTheIdentificationBits) {
  platform::PortOut(Base + 2, 0x07);
  EXPECT_EQ(platform::PortIn(Base + 2) & 0xC0, 0xC0);
  platform::PortOut(Base + 2, 0x00);
  EXPECT_EQ(platform::PortIn(Base + 2) & 0xC0, 0x00);
}

TEST_F(Uart, UnusedAddressesReadFF) { EXPECT_EQ(platform::PortIn(0x3A0), 0xFF); }

}  // namespace
