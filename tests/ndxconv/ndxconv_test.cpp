// The index converter: an index of the previous layout, laid out by hand, becomes the current
// layout with every game kept; any other file, a missing file or a "no" changes nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos.h"
#include "platform/testing.h"
#include "tests/store/storefixture.h"
#include "tests/support/files.h"
#include "tools/ndxconv/ndxconv.h"

namespace {

using namespace storefixture;
using namespace support;

// Game 1 under way (three players, the second to move, the third passed, all voted), game 3
// finished, the others empty. Bytes past each text's length carry junk, as an old file may.
std::string OldIndex() {
  std::string file;
  for (int k = 1; k <= 9; ++k) {
    std::string r(142, '\0');
    // Four 26-byte names fill bytes 0 to 103, the game number takes two bytes, the player to move
    // 26 more from 106, and ten flag bytes from 132 end the record at 142.
    Put(r, 104, Field(std::string(1, static_cast<char>('0' + k)), 1));
    file += r;
  }
  std::string game1 = file.substr(0, 142);
  Put(game1, 0, Field("Ann Lee", 25));
  Put(game1, 26, Field("Bob Stone", 25));
  Put(game1, 52, Field("Cid Moor", 25));
  // The offset skips the name's length byte and the 8 letters of "Cid Moor", so the junk starts
  // right after the text. The expected index has none of it, so the converter must not copy a
  // field's bytes blindly.
  Put(game1, 52 + 1 + 8, "JUNK");
  Put(game1, 106, Field("Bob Stone", 25));
  game1[132] = 1;
  // The pass flags start at 133 for seat 1, so 135 is the third player; the votes follow from 137.
  game1[135] = 1;
  game1[137] = game1[138] = game1[139] = 1;
  Put(file, 0, game1);
  std::string game3 = file.substr(2 * 142, 142);
  Put(game3, 0, Field("Dee", 25));
  Put(game3, 26, Field("Eve", 25));
  Put(game3, 106, Field("Eve", 25));
  game3[132] = 1;
  game3[141] = 1;
  Put(file, 2 * 142, game3);
  return file;
}

// The same nine games in the current layout, with no last-played dates.
std::string NewIndex() {
  std::string file;
  for (int k = 1; k <= 9; ++k) file += EmptyIndexRecordBytes(k);
  std::string game1 = file.substr(0, 226);
  Put(game1, 0, Field("Ann Lee", 25));
  Put(game1, 26, Field("Bob Stone", 25));
  Put(game1, 52, Field("Cid Moor", 25));
  // Whatever stood from byte 104 on moves up by 84, the room the new layout adds after the names:
  // 106 becomes 190, 132 becomes 216 and 141 becomes 225.
  Put(game1, 190, Field("Bob Stone", 25));
  game1[216] = 1;
  game1[219] = 1;
  game1[221] = game1[222] = game1[223] = 1;
  Put(file, 0, game1);
  std::string game3 = file.substr(2 * 226, 226);
  Put(game3, 0, Field("Dee", 25));
  Put(game3, 26, Field("Eve", 25));
  Put(game3, 190, Field("Eve", 25));
  game3[216] = 1;
  game3[225] = 1;
  Put(file, 2 * 226, game3);
  return file;
}

const char* const Banner =
    "Lexicade Door Index File Converter\r\n"
    "\r\n"
    "This program will convert a Lexicade Door v3.0e Index file\r\n"
    "to a v3.0f Index file Only!\r\n"
    "\r\n"
    "Continue? [y/N]: ";

// Run checks the exact opening text and an exit code of 0, which the program gives even when it
// refuses or finds no index.
class NdxConv : public ScratchDirectoryTest {
 protected:
  // Runs the program with the given answer; returns what it wrote after the answer's line.
  std::string Run(const std::string& answer) {
    platform::testing::QueueConsoleLine(answer);
    EXPECT_EQ(ndxconv::NdxConv(), 0);
    std::string output = platform::testing::TakeConsoleOutput();
    std::string opening = std::string(Banner) + answer + "\r\n";
    EXPECT_EQ(output.substr(0, opening.size()), opening);
    // substr throws when its start is past the end, so output shorter than the opening gives an
    // empty string and the check above reports the mismatch.
    return output.size() > opening.size() ? output.substr(opening.size()) : "";
  }
};

TEST_F(NdxConv, ConvertsTheOldRecordsField) {
  ASSERT_EQ(OldIndex().size(), 1278u);
  EXPECT_EQ(ndxconv::ConvertIndex(OldIndex()), NewIndex());
}

TEST_F(NdxConv, RewritesTheIndexOnYes) {
  for (const char* yes : {"y", "Y"}) {
    SCOPED_TRACE(yes);
    // The old index is written anew for the second answer, since the first run has already
    // converted it.
    WriteBytes("LexiGam.Ndx", OldIndex());
    EXPECT_EQ(Run(yes), "Update is Complete!\r\n");
    EXPECT_EQ(ReadBytes("LexiGam.Ndx"), NewIndex());
  }
}

TEST_F(NdxConv, FindsTheIndexWhateverItsLetterCase) {
  WriteBytes("Lexigam.Ndx", OldIndex());
  EXPECT_EQ(Run("y"), "Update is Complete!\r\n");
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), NewIndex());
  // The rewrite must go to the file that was found, not create a second one under another
  // spelling.
  EXPECT_FALSE(std::filesystem::exists("LexiGam.Ndx"));
}

TEST_F(NdxConv, AnyOtherAnswerChangesNothing) {
  // Only a lone y in either case counts as yes; a longer word or a space beside the letter is a
  // no.
  for (const char* no : {"", "n", "N", "yes", "YES", "y ", " y", "Yy"}) {
    SCOPED_TRACE(no);
    WriteBytes("LexiGam.Ndx", OldIndex());
    EXPECT_EQ(Run(no), "");
    EXPECT_EQ(ReadBytes("LexiGam.Ndx"), OldIndex());
  }
}

TEST_F(NdxConv, AMissingIndexIsReportedAndNotCreated) {
  EXPECT_EQ(Run("y"),
            "Index File NOT Found!\r\n"
            "\r\n"
            "This program MUST be run from your Lexicade Directory!\r\n");
  EXPECT_FALSE(std::filesystem::exists("LexiGam.Ndx"));
}

TEST_F(NdxConv, AFileOfAnyOtherLengthIsLeftAsItIs) {
  struct Case { const char* what; std::string bytes; const char* message; };
  // The length alone tells the layouts apart: 9 records of 142 bytes make 1278. Eight whole
  // records, 1136 bytes, are refused as firmly as a file one byte short.
  for (const Case& c :
       {Case{"already converted", NewIndex(), "This Index file is already a v3.0f Index file.\r\n"},
        Case{"one byte short", OldIndex().substr(0, 1277),
             "This Index file is 1277 bytes long; a v3.0e Index file is 1278 bytes.\r\n"},
        Case{"eight records", OldIndex().substr(0, 8 * 142),
             "This Index file is 1136 bytes long; a v3.0e Index file is 1278 bytes.\r\n"},
        Case{"empty", "", "This Index file is 0 bytes long; a v3.0e Index file is 1278 bytes.\r\n"},
        Case{"too long", OldIndex() + "x",
             "This Index file is 1279 bytes long; a v3.0e Index file is 1278 bytes.\r\n"}}) {
    SCOPED_TRACE(c.what);
    WriteBytes("LexiGam.Ndx", c.bytes);
    EXPECT_EQ(Run("y"), std::string(c.message) + "Nothing was changed.\r\n");
    EXPECT_EQ(ReadBytes("LexiGam.Ndx"), c.bytes);
  }
}

TEST_F(NdxConv, AnIndexThatCannotBeReadStopsWithItsError) {
  // A directory gets past the "not found" answer and fails at the read, which must halt with the
  // error and leave it in place.
  std::filesystem::create_directory("LexiGam.Ndx");  // there, but no file to read
  platform::testing::QueueConsoleLine("y");
  try {
    ndxconv::NdxConv();
    FAIL() << "went on without the index";
  } catch (const platform::testing::HaltException& e) {
    EXPECT_EQ(e.Code, platform::ErrAccessDenied);
  }
  std::string output = platform::testing::TakeConsoleOutput();
  EXPECT_NE(output.find("Continue? [y/N]: y\r\nThe Index file could not be read (error 5).\r\n"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory("LexiGam.Ndx"));
}

}  // namespace
