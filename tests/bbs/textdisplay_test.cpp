// The paged text display and its line index: the line rule, the paging of long files, the
// result codes, and the large blocks the index lives in.
#include "bbs/textdisplay.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/crt.h"
#include "platform/heap.h"
#include "platform/testing.h"
#include "session/session.h"
#include "session/textutil.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"

namespace {

using support::WriteBytes;

// Shows text files to a local caller and reads the result from the console, and also tests the
// layers below: the line index, the reading of single lines through it and the large heap blocks
// that hold it. The base SetUp runs first, since the session set-up and the files written by the
// tests come after it. ComPort 0 means no serial line, so the display's output and its keys go
// through the console only. Index tests keep one order: open the file, build the index, read
// lines, close the index to give its block back, then close the file.
class TextDisplayTest : public support::ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    support::LocalCaller("");
    session::DoorSession.ComPort = 0;
  }

  // n lines "L1" .. "Ln", each ended by CR LF.
  static std::string Lines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "L" + std::to_string(i) + "\r\n";
    return text;
  }
};

// The lines the display sent, in order, and where the prompts fell ("?" for a More prompt).
std::string Shown(const std::string& output) {
  // Reduces the output to something comparable. "L24", a More prompt and a repeated "L24" become
  // "24 ? 24 ", while colour codes, line ends and other text are passed over.
  std::string shown;
  std::size_t at = 0;
  while (at < output.size()) {
    // 15 is the length of the prompt text, including its last space, and is also the step past it.
    // The two numbers and the text have to change together.
    if (output.compare(at, 15, "More? ([Y]/n)? ") == 0) {
      shown += "? ";
      at += 15;
    } else if (output[at] == 'L' && at + 1 < output.size() && std::isdigit(static_cast<unsigned char>(output[at + 1]))) {
      std::size_t end = at + 1;
      while (end < output.size() && std::isdigit(static_cast<unsigned char>(output[end]))) ++end;
      shown += output.substr(at + 1, end - at - 1) + " ";
      at = end;
    } else {
      ++at;
    }
  }
  return shown;
}

// Writes the numbers in the form Shown gives them, each followed by a space: Range(24, 26) is "24
// 25 26 ".
std::string Range(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += std::to_string(i) + " ";
  return text;
}

TEST_F(TextDisplayTest, LongFilesArePagedWithTheLastLineRepeated) {
  struct Case { int lines; std::string keys; std::string shown; };
  // A page is 24 lines, and the next one starts with the last line of the page before, so each
  // further page adds 23: pages end at 24, 47 and 70. With 48 lines the third page is 47 and 48.
  // The prompt also follows the last page. Y, y and Enter go on, n and N stop, and the last key of
  // each case answers "Press Any Key...".
  const Case cases[] = {
      {30, "\r\rx", Range(1, 24) + "? " + Range(24, 30) + "? "},
      {47, "YYx", Range(1, 24) + "? " + Range(24, 47) + "? "},
      {48, "yyyx", Range(1, 24) + "? " + Range(24, 47) + "? " + Range(47, 48) + "? "},
      {48, "nx", Range(1, 24) + "? "},
      {48, "aZN ", Range(1, 24) + "? "},  // other keys are ignored
      {23, "x", Range(1, 23)},            // short files are shown whole, without a prompt
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " " + c.keys);
    // Discards output left from the setting up or the case before, which would otherwise count as
    // lines shown.
    platform::testing::TakeConsoleOutput();
    WriteBytes("help.txt", Lines(c.lines));
    platform::testing::QueueKeys(c.keys);
    bbs::ShowTextFilePaged(0, true, "help.txt");
    const std::string output = platform::testing::TakeConsoleOutput();
    EXPECT_EQ(Shown(output), c.shown);
    EXPECT_NE(output.find("Press Any Key..."), std::string::npos);
    EXPECT_THROW(platform::ReadKey(), platform::testing::OutOfKeys);  // every key was used
  }
}

TEST_F(TextDisplayTest, MissingFileShowsNothing) {
  bbs::ShowTextFilePaged(0, true, "nothere.hlp");
  EXPECT_EQ(platform::testing::TakeConsoleOutput(), "");
}

// A FIFO planted as the help is no missing help: the door stops with a run-time error rather
// than wait for someone to write to it.
TEST_F(TextDisplayTest, AFifoInPlaceOfTheTextStopsTheDoor) {
  ASSERT_EQ(mkfifo("fifo.hlp", 0666), 0);
  EXPECT_EQ(support::HaltCodeInChild([] { bbs::ShowTextFilePaged(0, true, "fifo.hlp"); }),
            platform::ErrAccessDenied);
}

TEST_F(TextDisplayTest, LineRuleFindsLinesEndedByCrLfOrLfAlone) {
  struct Case { const char* name; std::string bytes; std::vector<std::string> lines; };
  // A line counts only once its LF has been seen, so text after the last LF is left out. CR LF is
  // removed as a pair. In "a\r\r\n" the first CR is followed by another CR and not by LF, the line
  // then ends as with LF alone, and both CRs stay in its text.
  const Case cases[] = {
      {"last line without CR LF", "one\r\ntwo", {"one"}},
      {"LF alone", "one\ntwo\n", {"one", "two"}},
      {"LF alone, last line without it", "one\ntwo", {"one"}},
      {"CR LF and LF mixed", "one\r\ntwo\n\nthree\r\n", {"one", "two", "", "three"}},
      {"CR then another byte", "a\rb\r\n", {"a\rb"}},
      {"CR CR LF", "a\r\r\nb\r\n", {"a\r\r", "b"}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"stops at ^Z", "one\r\n\x1atwo\r\n", {"one"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("t.txt", c.bytes);
    platform::DosFile file;
    ASSERT_EQ(platform::OpenFile(file, "t.txt", platform::OpenMode::Read), 0);
    bbs::RawFileView view;
    // Starts at a value no case expects, so the test fails if BuildLineIndex leaves the count
    // untouched.
    uint32_t count = 99;
    EXPECT_EQ(bbs::BuildLineIndex(file, view, count), bbs::IndexOk);
    ASSERT_EQ(count, c.lines.size());
    // Line numbers given to ReadLineText start at 1, while the expected lines are counted from 0.
    for (uint32_t n = 1; n <= count; ++n) {
      std::string text;
      EXPECT_EQ(bbs::ReadLineText(view, n, text), bbs::IndexOk);
      EXPECT_EQ(text, c.lines[n - 1]);
    }
    bbs::CloseLineIndex(view);
    platform::CloseFile(file);
  }
}

TEST_F(TextDisplayTest, IndexEntriesHoldOffsetAndLength) {
  WriteBytes("t.txt", "ab\r\n\r\ncdef\r\n");
  platform::DosFile file;
  ASSERT_EQ(platform::OpenFile(file, "t.txt", platform::OpenMode::Read), 0);
  bbs::RawFileView view;
  uint32_t count = 0;
  ASSERT_EQ(bbs::BuildLineIndex(file, view, count), bbs::IndexOk);
  ASSERT_EQ(count, 3u);
  // Offsets 0, 4, 6 and lengths 2, 0, 4, little-endian, 6 bytes an entry.
  const uint8_t expected[18] = {0, 0, 0, 0, 2, 0, 4, 0, 0, 0, 0, 0, 6, 0, 0, 0, 4, 0};
  // Both sides are built with an explicit length, since the entries are full of zero bytes at
  // which a plain C string would end.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(view.UserData.IndexAddress), 18),
            std::string(reinterpret_cast<const char*>(expected), 18));
  EXPECT_EQ(view.UserData.Signature[0], 'T');
  EXPECT_EQ(view.UserData.Signature[1], 'J');
  EXPECT_EQ(view.UserData.IndexSize, 24u);  // 18 bytes in whole 8-byte units
  EXPECT_EQ(bbs::CloseLineIndex(view), bbs::IndexOk);
  platform::CloseFile(file);
}

TEST_F(TextDisplayTest, LfAloneLinesAreIndexedFromTheByteAfterTheirEnd) {
  WriteBytes("t.txt", "ab\n\ncdef\r\ng\n");
  platform::DosFile file;
  ASSERT_EQ(platform::OpenFile(file, "t.txt", platform::OpenMode::Read), 0);
  bbs::RawFileView view;
  uint32_t count = 0;
  ASSERT_EQ(bbs::BuildLineIndex(file, view, count), bbs::IndexOk);
  ASSERT_EQ(count, 4u);
  // Offsets 0, 3, 4, 10 and lengths 2, 0, 4, 1.
  const uint8_t expected[24] = {0, 0, 0, 0, 2, 0, 3, 0, 0, 0, 0, 0,
                                4, 0, 0, 0, 4, 0, 10, 0, 0, 0, 1, 0};
  EXPECT_EQ(std::string(reinterpret_cast<char*>(view.UserData.IndexAddress), 24),
            std::string(reinterpret_cast<const char*>(expected), 24));
  EXPECT_EQ(bbs::CloseLineIndex(view), bbs::IndexOk);
  platform::CloseFile(file);
}

TEST_F(TextDisplayTest, LfAloneFileIsPagedLikeACrLfOne) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "L" + std::to_string(i) + "\n";
  WriteBytes("lf.hlp", text);
  WriteBytes("crlf.hlp", Lines(30));
  platform::testing::QueueKeys("YY ");
  bbs::ShowTextFilePaged(0, true, "lf.hlp");
  const std::string lf = platform::testing::TakeConsoleOutput();
  platform::testing::QueueKeys("YY ");
  bbs::ShowTextFilePaged(0, true, "crlf.hlp");
  EXPECT_EQ(lf, platform::testing::TakeConsoleOutput());
  EXPECT_EQ(Shown(lf), Range(1, 24) + "? " + Range(24, 30) + "? ");
}

TEST_F(TextDisplayTest, ReadResultCodes) {
  WriteBytes("t.txt", std::string(300, 'x') + "\r\nshort\r\n");
  platform::DosFile file;
  ASSERT_EQ(platform::OpenFile(file, "t.txt", platform::OpenMode::Read), 0);
  bbs::RawFileView view;
  uint32_t count = 0;
  ASSERT_EQ(bbs::BuildLineIndex(file, view, count), bbs::IndexOk);
  std::string text;
  // ReadLineText gives at most 255 characters. A longer line is not an error that loses the text:
  // the first 255 bytes are delivered and the result code says that more was there.
  EXPECT_EQ(bbs::ReadLineText(view, 1, text), bbs::IndexFull);  // cut to the buffer
  EXPECT_EQ(text, std::string(255, 'x'));
  // The index holds two lines, so 0 and 3 lie just outside it on either side; both give the same
  // code.
  EXPECT_EQ(bbs::ReadLineText(view, 0, text), bbs::IndexNoMemory);
  EXPECT_EQ(bbs::ReadLineText(view, 3, text), bbs::IndexNoMemory);
  uint8_t buffer[4];
  uint16_t length = 0;
  // On a buffer that is too small, length reports the full 5 bytes of "short" while only 4 are
  // stored. A caller must not use length as the number of valid bytes in the buffer when the
  // result is IndexFull.
  EXPECT_EQ(bbs::ReadIndexedLine(view, 2, buffer, 4, length), bbs::IndexFull);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "shor");

  // A copy of the view with the same index block but marked closed. The refused CloseLineIndex
  // must not free that shared block, as view itself still uses it and is closed with success
  // below.
  bbs::RawFileView closed = view;
  closed.Open = false;
  EXPECT_EQ(bbs::ReadLineText(closed, 1, text), bbs::IndexIsDevice);
  EXPECT_EQ(bbs::CloseLineIndex(closed), bbs::IndexIsDevice);

  EXPECT_EQ(bbs::CloseLineIndex(view), bbs::IndexOk);
  EXPECT_EQ(bbs::CloseLineIndex(view), bbs::IndexNotOpen);  // no index any more
  EXPECT_EQ(bbs::ReadLineText(view, 1, text), bbs::IndexNotOpen);
  platform::CloseFile(file);
}

TEST_F(TextDisplayTest, BuildResultCodes) {
  uint32_t count = 7;
  bbs::RawFileView view;
  platform::DosFile notOpen;
  EXPECT_EQ(bbs::BuildLineIndex(notOpen, view, count), bbs::IndexNotOpen);
  // The count is set to 0 even when the build fails, so a caller looping up to it reads nothing.
  EXPECT_EQ(count, 0u);

  WriteBytes("t.txt", Lines(200));
  platform::DosFile file;
  ASSERT_EQ(platform::OpenFile(file, "t.txt", platform::OpenMode::Read), 0);
  // A heap of 1 KB: half of it (512 bytes) holds 85 entries.
  platform::HeapReset(1024);
  // 512 / 6 gives 85 whole entries. IndexFull still leaves a usable index: the first 85 of the 200
  // lines can be read, and it has to be closed like a complete one.
  EXPECT_EQ(bbs::BuildLineIndex(file, view, count), bbs::IndexFull);
  EXPECT_EQ(count, 85u);
  std::string text;
  EXPECT_EQ(bbs::ReadLineText(view, 85, text), bbs::IndexOk);
  EXPECT_EQ(text, "L85");
  EXPECT_EQ(bbs::CloseLineIndex(view), bbs::IndexOk);
  EXPECT_EQ(platform::MaxAvail(), 1024u);  // everything given back

  platform::GetMem(1024);  // nothing left
  EXPECT_EQ(bbs::BuildLineIndex(file, view, count), bbs::IndexNoMemory);
  platform::CloseFile(file);
}

TEST_F(TextDisplayTest, DeviceIsRefused) {
  platform::DosFile device;
  ASSERT_EQ(platform::OpenFile(device, "/dev/null", platform::OpenMode::ReadWrite), 0);
  bbs::RawFileView view;
  uint32_t count = 0;
  EXPECT_EQ(bbs::BuildLineIndex(device, view, count), bbs::IndexIsDevice);
  platform::CloseFile(device);
}

TEST_F(TextDisplayTest, LargeBlocksComeFromTheFreeListOrTheTop) {
  platform::HeapReset(400000);
  uint8_t* a = static_cast<uint8_t*>(bbs::AllocHuge(100000));
  uint8_t* b = static_cast<uint8_t*>(bbs::AllocHuge(100000));
  uint8_t* c = static_cast<uint8_t*>(bbs::AllocHuge(100000));
  // 100000 is a multiple of the heap's 8-byte unit, so no rounding comes between the blocks and
  // they lie exactly end to end.
  EXPECT_EQ(b, a + 100000);
  EXPECT_EQ(c, b + 100000);
  bbs::FreeHuge(a, 100000);
  // First fit from the free list: the front part of the freed block.
  uint8_t* d = static_cast<uint8_t*>(bbs::AllocHuge(70000));
  EXPECT_EQ(d, a);
  // The freed 70000 bytes must join the 30000 left over behind them, or the later frees could not
  // merge into one block that reaches the top.
  bbs::FreeHuge(d, 70000);
  // b joins the free block before it; freeing c at the top brings the top down to the start.
  bbs::FreeHuge(b, 100000);
  bbs::FreeHuge(c, 100000);
  EXPECT_EQ(platform::HeapPtr, platform::HeapOrg);
  EXPECT_EQ(platform::FreeList, nullptr);
  // 6 * 70000 is 420000, far above 65535, so the offset has to be worked out in more than 16 bits.
  // Only the address is compared; nothing is read there.
  EXPECT_EQ(bbs::HugeOffset(a, 6, 70000), a + 420000);
}

TEST_F(TextDisplayTest, LargeBlockErrorsStopTheProgram) {
  platform::HeapReset(200000);
  // Runs an action that must end in a run-time error and checks its code and that an error address
  // was recorded. Returning normally counts as a failure.
  auto expectHalt = [](auto action, int code) {
    try {
      action();
      ADD_FAILURE() << "no run-time error";
    } catch (const platform::testing::HaltException& halt) {
      EXPECT_EQ(halt.Code, code);
      EXPECT_NE(halt.ErrorAddress, 0u);
    }
  };
  expectHalt([] { bbs::AllocHuge(300000); }, platform::ErrHeapOverflow);
  uint8_t outside[16];
  // The array is on the stack, so its address lies outside the heap and the free must be refused
  // before anything is written to the block.
  expectHalt([&] { bbs::FreeHuge(outside, 100000); }, platform::ErrInvalidPointer);
  void* block = bbs::AllocHuge(100000);
  expectHalt([&] { bbs::FreeHuge(block, 0); }, platform::ErrInvalidPointer);
  expectHalt([&] { bbs::FreeHuge(block, -5); }, platform::ErrInvalidPointer);
}

TEST_F(TextDisplayTest, ShortReadAndAnIndexWithoutBlock) {
  WriteBytes("t.txt", "first line\r\nsecond\r\n");
  platform::DosFile file;
  ASSERT_EQ(platform::OpenFile(file, "t.txt", platform::OpenMode::Read), 0);
  bbs::RawFileView view;
  uint32_t count = 0;
  ASSERT_EQ(bbs::BuildLineIndex(file, view, count), bbs::IndexOk);
  WriteBytes("t.txt", "first");  // the file shrinks under the index
  std::string text;
  // The index still says 10 bytes from offset 0, but the file now holds 5. The read reports the
  // shortfall, and the index block can still be given back afterwards.
  EXPECT_EQ(bbs::ReadLineText(view, 1, text), bbs::IndexShortRead);
  EXPECT_EQ(bbs::CloseLineIndex(view), bbs::IndexOk);
  platform::CloseFile(file);

  WriteBytes("empty.txt", "no line end");
  ASSERT_EQ(platform::OpenFile(file, "empty.txt", platform::OpenMode::Read), 0);
  // A file without one line end is indexed successfully with 0 lines and no block. Callers who
  // treat the result of closing as an error must allow for the code that follows from this.
  EXPECT_EQ(bbs::BuildLineIndex(file, view, count), bbs::IndexOk);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(bbs::CloseLineIndex(view), bbs::IndexNoMemory);  // no block recorded
  platform::CloseFile(file);
}

}  // namespace
