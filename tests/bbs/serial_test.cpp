// The serial driver on the simulated UARTs and 8259: rings, XON/XOFF both ways, the
// high-water mark, line programming, opening failures, IRQ sharing and closing.
#include "bbs/serial.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos.h"
#include "platform/hardware.h"
#include "platform/heap.h"
#include "platform/testing.h"
#include "platform/testing_line.h"

namespace {

using platform::testing::FeedLine;
using platform::testing::TakeLineOutput;

// Drives the bbs::Com calls against simulated serial lines: FeedLine plays the remote end,
// TakeLineOutput takes what the driver has sent since it was last asked, and direct port reads
// check the chip registers. SetUp resets the machine and then the lines before ComInit, so that
// the driver sets itself up on the fresh state and nothing carries over from the test before. A
// test then opens a port, moves bytes and compares both ends. A port that is open refuses a second
// open, so loops over cases release it before the next round, and TearDown closes ports 1 to 4
// whether open or not.
class Serial : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::Reset();
    platform::testing::ResetLines();
    bbs::ComInit();
  }
  void TearDown() override {
    for (int port = 1; port <= 4; ++port) bbs::ComClose(port, false);
  }
  // Opens at 2400 baud, 8N1, with a 128-byte input ring, a 4096-byte output ring and DTR and RTS
  // raised. The ring sizes matter: the water-mark and overflow tests count on exactly 128 and
  // 4096. Flow control can be set only once the port is open, hence the order of the two calls.
  static bool OpenAsDoor(int port, bool xonXoff) {
    return bbs::ComOpen(port, 2400, 'N', 8, 1, 128, 4096, true) &&
           bbs::ComSetFlowControl(port, xonXoff);
  }
  // Reads until ComGetByte returns false, which is how the driver reports an empty ring as well as
  // a port that is not open. An empty string therefore does not tell the two apart.
  static std::string Drain(int port) {
    std::string got;
    uint8_t b = 0;
    while (bbs::ComGetByte(port, b)) got += static_cast<char>(b);
    return got;
  }
};

TEST_F(Serial, GetByteOnEmptyRingAndOnClosedPort) {
  uint8_t byte = 0x42;
  EXPECT_FALSE(bbs::ComGetByte(1, byte));
  EXPECT_EQ(byte, 0x42) << "a port that is not open leaves the byte alone";
  ASSERT_TRUE(OpenAsDoor(1, true));
  // An open port with nothing waiting also returns false, but overwrites the caller's byte with
  // 0xFF, so only the return value tells "no data" from a received 0xFF.
  EXPECT_FALSE(bbs::ComGetByte(1, byte));
  EXPECT_EQ(byte, 0xFF);
  EXPECT_FALSE(bbs::ComPeekByte(1, byte));
  EXPECT_FALSE(bbs::ComPutByte(2, 'x'));
  EXPECT_EQ(bbs::ComModemStatus(2), 0);
  EXPECT_FALSE(bbs::ComSetFlowControl(2, true));
}

TEST_F(Serial, BytesArriveInOrderAndPeekLeavesThem) {
  ASSERT_TRUE(OpenAsDoor(1, true));
  // The explicit length 4 goes with bytes above 0x7F: 0x80 and 0xFF must pass through the ring and
  // the uint8_t to char conversions without being changed or taken for "no data".
  FeedLine(1, std::string("a\x80\xFF\r", 4));
  uint8_t byte = 0;
  ASSERT_TRUE(bbs::ComPeekByte(1, byte));
  EXPECT_EQ(byte, 'a');
  ASSERT_TRUE(bbs::ComPeekByte(1, byte));
  EXPECT_EQ(byte, 'a');
  EXPECT_EQ(Drain(1), std::string("a\x80\xFF\r", 4));
}

TEST_F(Serial, OutputGoesToTheLineUnchanged) {
  ASSERT_TRUE(OpenAsDoor(1, true));
  // Empties the captured output first, so that the comparison below sees only the bytes sent by
  // this test.
  TakeLineOutput(1);
  std::string screen = "\x1b[2J\xC9\xCD\xBB\n\r";
  for (char c : screen) ASSERT_TRUE(bbs::ComPutByte(1, static_cast<uint8_t>(c)));
  EXPECT_EQ(TakeLineOutput(1), screen);
}

TEST_F(Serial, XoffAndXonFromTheRemote) {
  struct Case { char xoff, xon; bool flowControl; };
  // The second case is XOFF and XON with the top bit set, as a 7-bit caller's parity bit would
  // leave them: 0x13 | 0x80 is 0x93 and 0x11 | 0x80 is 0x91. With flow control on, the driver must
  // honour them too. The third case turns flow control off, and the same codes are plain data.
  for (Case c : {Case{'\x13', '\x11', true}, {'\x93', '\x91', true}, {'\x13', '\x11', false}}) {
    SCOPED_TRACE(testing::Message() << std::hex << int(uint8_t(c.xoff)) << " on=" << c.flowControl);
    ASSERT_TRUE(OpenAsDoor(1, c.flowControl));
    TakeLineOutput(1);
    FeedLine(1, std::string(1, c.xoff));
    // ComPutByte still returns true while the remote holds the output: the bytes are accepted into
    // the ring and wait there for XON.
    ASSERT_TRUE(bbs::ComPutByte(1, 'A'));
    ASSERT_TRUE(bbs::ComPutByte(1, 'B'));
    if (c.flowControl) {
      EXPECT_EQ(TakeLineOutput(1), "") << "output is held";
      FeedLine(1, std::string(1, c.xon));
      EXPECT_EQ(TakeLineOutput(1), "AB");
      EXPECT_EQ(Drain(1), "") << "neither reaches the input ring";
    } else {
      EXPECT_EQ(TakeLineOutput(1), "AB");
      FeedLine(1, std::string(1, c.xon));
      EXPECT_EQ(Drain(1), std::string() + c.xoff + c.xon) << "ordinary data";
    }
    bbs::ComClose(1, false);
  }
}

TEST_F(Serial, XoffAtTheHighWaterMarkAndXonOnceDrained) {
  ASSERT_TRUE(OpenAsDoor(1, true));
  TakeLineOutput(1);
  // The limits follow from the 128-byte ring. Two thirds of it is 85 in whole bytes, so 85 waiting
  // bytes are still allowed and the next one brings the XOFF; a third is 42, so XON goes out only
  // when fewer than 42 are left.
  FeedLine(1, std::string(85, 'k'));
  EXPECT_EQ(TakeLineOutput(1), "") << "85 waiting: no XOFF yet";
  FeedLine(1, "k");
  EXPECT_EQ(TakeLineOutput(1), "\x13") << "the 86th byte is preceded by one XOFF";
  FeedLine(1, std::string(20, 'k'));
  EXPECT_EQ(TakeLineOutput(1), "") << "no second XOFF";

  // 106 waiting: take them down to 42, then one more.
  uint8_t b = 0;
  // 85 + 1 + 20 bytes are waiting, so 64 reads leave exactly 42, which is not yet below the limit.
  // The 65th read leaves 41 and sends the XON.
  for (int i = 0; i < 106 - 42; ++i) ASSERT_TRUE(bbs::ComGetByte(1, b));
  EXPECT_EQ(TakeLineOutput(1), "");
  ASSERT_TRUE(bbs::ComGetByte(1, b));
  EXPECT_EQ(TakeLineOutput(1), "\x11") << "XON once below a third of the ring";
  Drain(1);
  EXPECT_EQ(TakeLineOutput(1), "");
  // Once XON has been sent, the driver must be ready to send XOFF afresh. 90 bytes into the
  // emptied ring pass the mark of 85 once, and again only one XOFF may go out.
  FeedLine(1, std::string(90, 'k'));
  EXPECT_EQ(TakeLineOutput(1), "\x13") << "a new high-water mark sends XOFF again";
}

TEST_F(Serial, NoXoffWithoutFlowControl) {
  ASSERT_TRUE(OpenAsDoor(1, false));
  TakeLineOutput(1);
  FeedLine(1, std::string(120, 'k'));
  EXPECT_EQ(TakeLineOutput(1), "");
}

TEST_F(Serial, TheByteBeyondTheRingIsLost) {
  ASSERT_TRUE(OpenAsDoor(1, false));
  std::string sent;
  // 129 different values for a ring of 128, so the comparison shows which byte was dropped: the
  // newest one, value 128. The ring uses its full size, with no slot kept free, and what was
  // already waiting is not overwritten.
  for (int i = 0; i < 129; ++i) sent += static_cast<char>(i);
  FeedLine(1, sent);
  EXPECT_EQ(Drain(1), sent.substr(0, 128));
  FeedLine(1, "z");
  EXPECT_EQ(Drain(1), "z") << "taking bytes out makes room again";
}

TEST_F(Serial, FullOutputRingRefusesThenEverythingGoesOutInOrder) {
  ASSERT_TRUE(OpenAsDoor(1, true));
  TakeLineOutput(1);
  // With the line not accepting, nothing drains and the output ring can be filled. The loop bound
  // of 5000 lies above the 4097 bytes expected, so it ends the loop only if the driver fails to
  // refuse.
  platform::testing::SetLineAccepting(1, false);
  std::string queued;
  for (int i = 0; i < 5000; ++i) {
    auto c = static_cast<uint8_t>('a' + i % 26);
    if (!bbs::ComPutByte(1, c)) break;
    queued += static_cast<char>(c);
  }
  // One byte went to the transmitter at once; 4096 wait in the ring.
  EXPECT_EQ(queued.size(), 4097u);
  EXPECT_EQ(bbs::PortTable[1]->OutCount, 4096);
  EXPECT_FALSE(bbs::ComPutByte(1, '!'));
  platform::testing::SetLineAccepting(1, true);
  EXPECT_EQ(TakeLineOutput(1), queued);
  EXPECT_TRUE(bbs::ComPutByte(1, '!'));
  EXPECT_EQ(TakeLineOutput(1), "!");
}

// Reads back the baud divisor programmed into the UART whose first register is at base. Setting
// bit 0x80 of the line control register makes base and base + 1 show the low and high divisor
// bytes in place of the data and interrupt enable registers. The old value must be written back,
// or the port would go on without its normal registers.
uint16_t DivisorOf(uint16_t base) {
  uint8_t lcr = platform::PortIn(base + 3);
  platform::PortOut(base + 3, lcr | 0x80);
  uint16_t divisor = static_cast<uint16_t>(platform::PortIn(base) | (platform::PortIn(base + 1) << 8));
  platform::PortOut(base + 3, lcr);
  return divisor;
}

TEST_F(Serial, BaudRatesGiveTheirDivisors) {
  struct Case { uint16_t baud, divisor; };
  // The divisor is 115200 / baud: 115200 / 19200 = 6, and 115200 / 300 = 384, which is 0x180 and
  // so needs both divisor bytes. 38400 is above the range of a signed 16-bit number and checks
  // that the rate is handled unsigned.
  for (Case c : {Case{19200, 6}, {38400, 3}, {300, 384}, {2400, 48}, {9600, 12}}) {
    SCOPED_TRACE(c.baud);
    ASSERT_TRUE(bbs::ComOpen(2, c.baud, 'N', 8, 1, 128, 4096, true));
    EXPECT_EQ(DivisorOf(0x2F8), c.divisor);
    EXPECT_EQ(platform::testing::LineBaud(2), 115200u / c.divisor);
    bbs::ComClose(2, false);
  }
}

TEST_F(Serial, LineControlFromParityDataAndStopBits) {
  struct Case { char parity; int data, stop; bool opens; uint8_t lcr; };
  // The register value is data bits minus 5, plus 0x04 for two stop bits, plus the parity code.
  // For E, 7, 1 that is 0x18 + 2 = 0x1A; for M, 5, 2 it is 0x28 + 0x04 + 0 = 0x2C. Parity letters
  // must be capitals, data bits lie in 5 to 8 and stop bits are 1 or 2; other values refuse the
  // open.
  const Case cases[] = {
      {'N', 8, 1, true, 0x03}, {'O', 8, 1, true, 0x0B}, {'E', 7, 1, true, 0x1A},
      {'M', 5, 2, true, 0x2C}, {'S', 6, 1, true, 0x39}, {'n', 8, 1, false, 0},
      {'e', 7, 1, false, 0},   {'X', 8, 1, false, 0},   {'N', 4, 1, false, 0},
      {'N', 9, 1, false, 0},   {'N', 8, 0, false, 0},   {'N', 8, 3, false, 0},
  };
  // Vector 0x0C belongs to IRQ4, the interrupt of COM1. Vector and free heap are noted before the
  // loop, so that a refused open and an open followed by a close must both leave them as they
  // were.
  platform::InterruptHandler before = platform::GetIntVec(0x0C);
  uint32_t freeBefore = platform::MemAvail();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.parity << c.data << c.stop);
    EXPECT_EQ(bbs::ComOpen(1, 2400, c.parity, c.data, c.stop, 128, 4096, true), c.opens);
    if (c.opens) {
      EXPECT_EQ(platform::PortIn(0x3FB), c.lcr);
      bbs::ComClose(1, false);
    } else {
      EXPECT_EQ(bbs::PortTable[1], nullptr);
    }
    EXPECT_EQ(platform::GetIntVec(0x0C), before);
    EXPECT_EQ(platform::MemAvail(), freeBefore) << "everything allocated is freed";
  }
}

TEST_F(Serial, OpeningRefusedForBadPortsSizesAndShortHeap) {
  uint32_t freeBefore = platform::MemAvail();
  struct Case { int port, in, out; };
  for (Case c : {Case{0, 128, 4096}, {5, 128, 4096}, {1, 127, 4096}, {1, 128, 63}}) {
    SCOPED_TRACE(testing::Message() << c.port << " " << c.in << " " << c.out);
    EXPECT_FALSE(bbs::ComOpen(c.port, 2400, 'N', 8, 1, c.in, c.out, true));
    EXPECT_EQ(platform::MemAvail(), freeBefore);
    EXPECT_FALSE(platform::testing::LineWasOpened(1)) << "no hardware was touched";
  }
  // Leave room for the record and the input ring but not the output ring.
  while (platform::MaxAvail() > 2048) platform::GetMem(1024);
  uint32_t freeNow = platform::MemAvail();
  EXPECT_FALSE(bbs::ComOpen(1, 2400, 'N', 8, 1, 128, 4096, true));
  EXPECT_EQ(platform::MemAvail(), freeNow);
  EXPECT_EQ(bbs::PortTable[1], nullptr);
}

TEST_F(Serial, OpenRaisesDtrAndRtsOnlyWhenAsked) {
  ASSERT_TRUE(bbs::ComOpen(1, 2400, 'N', 8, 1, 128, 4096, false));
  // In the modem control register 0x08 is OUT2, which lets the UART's interrupt reach the 8259,
  // 0x01 is DTR and 0x02 is RTS. OUT2 is on in both cases; raising the other two makes it 0x0B.
  EXPECT_EQ(platform::PortIn(0x3FC), 0x08);
  EXPECT_FALSE(platform::testing::LineDtr(1));
  ASSERT_TRUE(bbs::ComOpen(2, 2400, 'N', 8, 1, 128, 4096, true));
  EXPECT_EQ(platform::PortIn(0x2FC), 0x0B);
  EXPECT_TRUE(platform::testing::LineDtr(2));
  EXPECT_TRUE(platform::testing::LineRts(2));
}

TEST_F(Serial, CarrierAndCtsChangesAreRecorded) {
  ASSERT_TRUE(OpenAsDoor(1, false));
  EXPECT_EQ(bbs::ComModemStatus(1) & (bbs::MsrCarrier | bbs::MsrCts), bbs::MsrCarrier | bbs::MsrCts);
  platform::testing::SetCts(1, false);
  uint8_t status = bbs::ComModemStatus(1);
  EXPECT_EQ(status & (bbs::MsrDeltaCts | bbs::MsrCts), bbs::MsrDeltaCts);
  // Reading the status clears the change bits, so a caller who needs them must keep the value from
  // one read, as the test does with status.
  EXPECT_EQ(bbs::ComModemStatus(1) & bbs::MsrDeltaCts, 0) << "the delta is cleared as it is read";
  platform::testing::SetCarrier(1, false);
  status = bbs::ComModemStatus(1);
  EXPECT_EQ(status & bbs::MsrCarrier, 0);
  EXPECT_EQ(status & 0x08, 0x08) << "carrier change noted";
}

TEST_F(Serial, CloseKeepsOrDropsDtrAndRts) {
  struct Case { bool dropDtr; bool dtrAfter; uint8_t mcr; };
  for (Case c : {Case{false, true, 0x03}, {true, false, 0x00}}) {
    SCOPED_TRACE(c.dropDtr);
    ASSERT_TRUE(OpenAsDoor(1, false));
    bbs::ComClose(1, c.dropDtr);
    EXPECT_EQ(platform::PortIn(0x3FC), c.mcr) << "OUT2 is off either way";
    EXPECT_EQ(platform::testing::LineDtr(1), c.dtrAfter);
    EXPECT_EQ(platform::PortIn(0x21) & 0x10, 0x10) << "IRQ4 masked";
    EXPECT_EQ(bbs::PortTable[1], nullptr);
  }
}

TEST_F(Serial, ExitHandlerHangsUpAPortLeftOpen) {
  ASSERT_TRUE(OpenAsDoor(2, false));
  ASSERT_TRUE(platform::testing::LineDtr(2));
  // In tests Halt runs the exit handlers and then throws in place of ending the process, so the
  // state they leave can be checked. For a port left open that means closed with DTR dropped,
  // which ends the call.
  EXPECT_THROW(platform::Halt(0), platform::testing::HaltException);
  EXPECT_EQ(bbs::PortTable[2], nullptr);
  EXPECT_FALSE(platform::testing::LineDtr(2));
  EXPECT_FALSE(platform::testing::LineRts(2));
}

TEST_F(Serial, Com3OpenedAfterCom1ServesBothOnIrq4) {
  ASSERT_TRUE(OpenAsDoor(1, false));
  // The order of opening decides who is served. COM1 and COM3 share IRQ4, and the handler
  // installed last gets the interrupt first; opened in this order, both ports receive.
  ASSERT_TRUE(OpenAsDoor(3, false));
  FeedLine(1, "one");
  FeedLine(3, "three");
  EXPECT_EQ(Drain(1), "one");
  EXPECT_EQ(Drain(3), "three");
  for (char c : std::string("xy")) {
    ASSERT_TRUE(bbs::ComPutByte(1, static_cast<uint8_t>(c)));
    ASSERT_TRUE(bbs::ComPutByte(3, static_cast<uint8_t>(c)));
  }
  TakeLineOutput(1);
  TakeLineOutput(3);
  // COM1 must still receive after both ports have sent, so output interrupts of one port must not
  // leave the shared line stuck for the other.
  FeedLine(1, "again");
  EXPECT_EQ(Drain(1), "again");
}

TEST_F(Serial, Com1OpenedAfterCom3DoesNotPassTheInterruptOn) {
  ASSERT_TRUE(OpenAsDoor(3, false));
  ASSERT_TRUE(OpenAsDoor(1, false));
  FeedLine(1, "one");
  EXPECT_EQ(Drain(1), "one");
  FeedLine(3, "three");
  EXPECT_EQ(Drain(3), "") << "COM1's handler serves only COM1";
}

TEST_F(Serial, ClosingEitherSharedPortMasksIrq4ForBoth) {
  for (int closed : {1, 3}) {
    SCOPED_TRACE(closed);
    ASSERT_TRUE(OpenAsDoor(1, false));
    ASSERT_TRUE(OpenAsDoor(3, false));
    bbs::ComClose(closed, false);
    // The port left open stays in the table, but closing its partner masks IRQ4 at the 8259, so
    // bytes arriving afterwards never reach its ring.
    int other = closed == 1 ? 3 : 1;
    FeedLine(other, "late");
    EXPECT_EQ(Drain(other), "");
    EXPECT_EQ(platform::PortIn(0x21) & 0x10, 0x10);
    bbs::ComClose(other, false);
  }
}

TEST_F(Serial, ExitHandlerLeavesTheSharedVectorAsBeforeTheFirstOpen) {
  platform::InterruptHandler original = platform::GetIntVec(0x0C);
  uint8_t originalMask = platform::PortIn(0x21);
  // Both orders are tried because each open saves the vector it finds: the second holds the first
  // port's handler, and only undoing them in the right order brings back the original.
  for (auto order : {std::pair{1, 3}, std::pair{3, 1}}) {
    SCOPED_TRACE(order.first);
    platform::testing::Reset();
    platform::testing::ResetLines();
    bbs::ComInit();
    ASSERT_TRUE(OpenAsDoor(order.first, false));
    ASSERT_TRUE(OpenAsDoor(order.second, false));
    EXPECT_THROW(platform::Halt(0), platform::testing::HaltException);
    EXPECT_EQ(platform::GetIntVec(0x0C), original);
    EXPECT_EQ(platform::PortIn(0x21), originalMask);
    EXPECT_EQ(bbs::PortTable[1], nullptr);
    EXPECT_EQ(bbs::PortTable[3], nullptr);
  }
}

TEST_F(Serial, APortCannotBeOpenedTwice) {
  ASSERT_TRUE(OpenAsDoor(1, false));
  // The record pointer is kept to show that the refused second open neither replaces nor frees the
  // record in use, and that the port goes on receiving.
  bbs::PortRecord* first = bbs::PortTable[1];
  EXPECT_FALSE(bbs::ComOpen(1, 2400, 'N', 8, 1, 128, 4096, true));
  EXPECT_EQ(bbs::PortTable[1], first);
  FeedLine(1, "ok");
  EXPECT_EQ(Drain(1), "ok");
}

}  // namespace
