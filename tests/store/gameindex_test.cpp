// The game index: its 226-byte record against bytes laid out by hand, the file's creation,
// short and long files, an unreadable file, and finding and advancing players.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos.h"
#include "platform/testing.h"
#include "store/gamefile.h"
#include "store/gameindex.h"
#include "tests/store/storefixture.h"
#include "tests/support/files.h"

namespace {

using namespace storefixture;
using namespace support;
using store::GameIndex;

// A game under way: two players, the second to move, one date, one pass, two votes.
std::string GameUnderWayBytes() {
  // A text field is a length byte plus its capacity, so the names take 26 bytes each from 0, the
  // dates 21 each from 104, the game number 2 at 188 and the current player 26 at 190. Bytes left
  // at zero read back as empty text or false.
  std::string record(226, '\0');
  Put(record, 0, Field("Ann Lee", 25));
  Put(record, 26, Field("Bob Stone", 25));
  Put(record, 104, Field("12/21/90  3:07 PM", 20));
  Put(record, 188, Field("5", 1));
  Put(record, 190, Field("Bob Stone", 25));
  record[216] = 1;        // started
  // The flags take one byte a seat: the passes start at 217, so seat 2 is 217 + 1 = 218, and the
  // votes start at 221.
  record[218] = 1;        // passed 2
  record[221] = 1;        // vote 1
  record[222] = 1;        // vote 2
  return record;
}

// The index goes by a relative name, so the scratch directory gives a test its own Lexigam.Ndx,
// absent until the test writes or loads one.
class StoreIndex : public ScratchDirectoryTest {};

TEST_F(StoreIndex, RecordReadsAndWritesTheTableLayout) {
  std::string bytes = GameUnderWayBytes();
  store::GameIndexRecord r = store::DecodeIndexRecord(reinterpret_cast<const uint8_t*>(bytes.data()));
  EXPECT_EQ(r.PlayerNames[1], "Ann Lee");
  EXPECT_EQ(r.PlayerNames[2], "Bob Stone");
  EXPECT_EQ(r.PlayerNames[3], "");
  EXPECT_EQ(r.LastPlayed[1], "12/21/90  3:07 PM");
  EXPECT_EQ(r.LastPlayed[2], "");
  EXPECT_EQ(r.GameNumber, "5");
  EXPECT_EQ(r.CurrentPlayer, "Bob Stone");
  EXPECT_TRUE(r.Started);
  EXPECT_FALSE(r.Passed[1]);
  EXPECT_TRUE(r.Passed[2]);
  EXPECT_TRUE(r.VoteStart[1]);
  EXPECT_TRUE(r.VoteStart[2]);
  EXPECT_FALSE(r.VoteStart[3]);
  EXPECT_FALSE(r.Completed);

  // The buffer starts as 0x55 so that a byte the encoder leaves untouched shows as a difference;
  // the unused tail of a text field has to come out as zeros.
  std::string written(226, '\x55');
  store::EncodeIndexRecord(r, reinterpret_cast<uint8_t*>(written.data()));
  EXPECT_EQ(written, bytes);
}

TEST_F(StoreIndex, AnyNonZeroByteIsTrueAndOverlongLengthsStopAtCapacity) {
  std::string bytes(226, '\0');
  bytes[0] = 40;  // a damaged length byte: the name holds its 25 characters at most
  // Byte 26 is already the length byte of the second name. Taking the 40 at its word would read
  // bytes 1 to 40, 15 of them past the end of this field.
  Put(bytes, 1, std::string(25, 'x'));
  // The last byte of the record is the completed flag; a 7 tells a check for non-zero from a check
  // for 1.
  bytes[225] = 7;
  store::GameIndexRecord r = store::DecodeIndexRecord(reinterpret_cast<const uint8_t*>(bytes.data()));
  EXPECT_EQ(r.PlayerNames[1], std::string(25, 'x'));
  EXPECT_TRUE(r.Completed);
}

TEST_F(StoreIndex, MissingFileBecomesNineEmptyGames) {
  // A name left in memory shows whether the load replaces the games even when there is no file to
  // read.
  GameIndex[2].PlayerNames[1] = "Left Over";
  store::LoadGameIndex();
  std::string expected;
  for (int k = 1; k <= 9; ++k) expected += EmptyIndexRecordBytes(k);
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), expected);
  for (int k = 1; k <= 9; ++k) {
    EXPECT_EQ(GameIndex[k].GameNumber, std::string(1, static_cast<char>('0' + k)));
    EXPECT_EQ(GameIndex[k].PlayerNames[1], "");
  }
}

TEST_F(StoreIndex, RecordsArePlacedByFileOrderNotByTheirNumber) {
  std::string file;
  for (int k = 1; k <= 9; ++k) file += EmptyIndexRecordBytes(k);
  std::string third = GameUnderWayBytes();
  Put(third, 188, Field("7", 1));
  // The third record starts at 2 * 226 = 452. It carries the number 7, so a load that placed games
  // by their number would put Ann Lee in game 7 instead of game 3.
  Put(file, 2 * 226, third);
  WriteBytes("Lexigam.Ndx", file);
  store::LoadGameIndex();
  EXPECT_EQ(GameIndex[3].PlayerNames[1], "Ann Lee");
  EXPECT_EQ(GameIndex[3].GameNumber, "7");
  EXPECT_EQ(GameIndex[7].PlayerNames[1], "");
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), file);  // loading writes nothing
}

TEST_F(StoreIndex, ShortAndLongFilesLoadWholeRecordsOnly) {
  struct Case { const char* what; std::size_t records; std::size_t extraBytes; int loaded; };
  // The games loaded are the whole records, at most nine: 2 * 226 + 100 = 552 bytes give two games
  // and a rest of 100 bytes that counts for nothing, and the tenth record of ten is passed over.
  for (Case c : {Case{"empty", 0, 0, 0}, {"two and a part", 2, 100, 2}, {"ten", 10, 0, 9},
                 {"nine and a part", 9, 5, 9}}) {
    SCOPED_TRACE(c.what);
    for (int k = 1; k <= 9; ++k) {
      GameIndex[k] = store::EmptyGameIndexRecord(k);
      GameIndex[k].PlayerNames[1] = "Before";
    }
    std::string file;
    for (std::size_t k = 1; k <= c.records; ++k) file += GameUnderWayBytes();
    // The partial record is filled with ones, not zeros, so that decoding it by mistake would give
    // a name of one character instead of an empty one.
    file += std::string(c.extraBytes, '\x01');
    WriteBytes("Lexigam.Ndx", file);
    store::LoadGameIndex();
    for (int k = 1; k <= 9; ++k) {
      // Every load stands for the file as it is now: games it does not cover are empty games
      // with their numbers, not what this door held for them before.
      EXPECT_EQ(GameIndex[k].PlayerNames[1], k <= c.loaded ? "Ann Lee" : "") << "game " << k;
      // The loaded records all carry the number 5 from the fixture, so only the games beyond them
      // can be checked against their own index.
      if (k > c.loaded) {
        EXPECT_EQ(GameIndex[k].GameNumber, std::to_string(k)) << "game " << k;
      }
    }
    // A short file is neither filled up nor cut to whole records. Even the empty one stays at zero
    // bytes, where a missing file would have been created with nine games.
    EXPECT_EQ(ReadBytes("Lexigam.Ndx"), file);
  }
}

TEST_F(StoreIndex, ControlCharactersInTheFileReachNobody) {
  std::string record = GameUnderWayBytes();
  // The literals are split because a hex escape takes in every hex digit after it: without the
  // break, the e of eve would become part of the \x07.
  Put(record, 0, Field("\x1b]2;pwned\x07" "eve", 25));
  Put(record, 26, Field("Eve\x1b", 25));
  Put(record, 104, Field("\x1b[2J12/21/90", 20));
  Put(record, 188, Field("\x1b", 1));
  Put(record, 190, Field("\x1b" "c\x9b" "Bob", 25));
  WriteBytes("Lexigam.Ndx", record);
  store::LoadGameIndex();
  // Each control character becomes one question mark, so the text keeps its length.
  EXPECT_EQ(GameIndex[1].PlayerNames[1], "?]2;pwned?eve");
  EXPECT_EQ(GameIndex[1].PlayerNames[2], "Eve?");
  EXPECT_EQ(GameIndex[1].LastPlayed[1], "?[2J12/21/90");
  EXPECT_EQ(GameIndex[1].GameNumber, "?");
  EXPECT_EQ(GameIndex[1].CurrentPlayer, "?c\x9b" "Bob") << "the cent sign of code page 437 stays";
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), record) << "reading changes no file";
}

TEST_F(StoreIndex, AnIndexThatCannotBeReadIsAnErrorAndIsKept) {
  // A directory in the index's place stands for any index that exists but cannot be read.
  std::filesystem::create_directory("Lexigam.Ndx");
  try {
    store::LoadGameIndex();
    // Reached only when the load returns; on the test platform a halt arrives as an exception,
    // which the handler below checks.
    FAIL() << "loaded an unreadable index";
  } catch (const platform::testing::HaltException& e) {
    EXPECT_EQ(e.Code, platform::ErrAccessDenied);
    EXPECT_NE(e.ErrorAddress, 0u);
  }
  // Only a missing index is replaced by empty games; one that exists but fails to open must stay
  // in place, or the games in it would be lost.
  EXPECT_TRUE(std::filesystem::is_directory("Lexigam.Ndx"));
}

TEST_F(StoreIndex, ClearingAGameLeavesTheOthersByteForByte) {
  std::string file;
  for (int k = 1; k <= 9; ++k) {
    std::string record = GameUnderWayBytes();
    // A different number in each record makes a swapped or misplaced one show in the byte
    // comparison.
    Put(record, 188, Field(std::string(1, static_cast<char>('0' + k)), 1));
    file += record;
  }
  WriteBytes("Lexigam.Ndx", file);
  store::LoadGameIndex();
  store::ClearGameIndexRecord(4);
  std::string expected = file;
  // Game 4 covers bytes 678 to 903. The clearing call is expected to reach the file by itself, as
  // no separate save follows it.
  Put(expected, 3 * 226, EmptyIndexRecordBytes(4));
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), expected);
}

TEST_F(StoreIndex, FindPlayerInGameMatchesExactNamesOnly) {
  GameIndex[6] = store::EmptyGameIndexRecord(6);
  GameIndex[6].PlayerNames[1] = "Ann Lee";
  GameIndex[6].PlayerNames[2] = "Bob Stone";
  struct Case { const char* name; bool found; int position; };
  // The empty name must not match the empty seats 3 and 4 of this game.
  for (Case c : {Case{"Bob Stone", true, 2}, {"Ann Lee", true, 1}, {"bob stone", false, 0},
                 {"Bob Ston", false, 0}, {"", false, 0}}) {
    SCOPED_TRACE(c.name);
    store::SelectedGame = 0;
    store::PlayerPosition = 0;
    EXPECT_EQ(store::FindPlayerInGame('6', c.name), c.found);
    // The game is selected even when the name is not in it; a position of 0 is what tells that no
    // seat was found.
    EXPECT_EQ(store::SelectedGame, 6);
    EXPECT_EQ(store::PlayerPosition, c.position);
  }
}

TEST_F(StoreIndex, FindPlayerInGameRefusesADigitThatIsNoGame) {
  store::SelectedGame = 2;
  // The colon is the character right after 9, so it would count as game 10 if only the lower bound
  // were checked.
  for (char digit : {'0', 'A', ':'}) EXPECT_FALSE(store::FindPlayerInGame(digit, "Ann Lee"));
  EXPECT_EQ(store::SelectedGame, 2);
}

TEST_F(StoreIndex, TheTurnPassesToTheNextSeatAndWraps) {
  GameIndex[1] = store::EmptyGameIndexRecord(1);
  GameIndex[1].PlayerNames[1] = "Ann";
  GameIndex[1].PlayerNames[2] = "Bob";
  GameIndex[1].PlayerNames[3] = "Cid";
  store::SelectedGame = 1;
  store::CurrentGame.PlayerCount = 3;
  struct Case { const char* name; const char* next; };
  // Cid in the last of three seats wraps to Ann, not to the empty fourth seat. For a name that
  // holds no seat the turn is expected at seat 1.
  for (Case c : {Case{"Ann", "Bob"}, {"Bob", "Cid"}, {"Cid", "Ann"}, {"Dee", "Ann"}, {"", "Ann"}}) {
    SCOPED_TRACE(c.name);
    store::AdvanceCurrentPlayer(c.name);
    EXPECT_EQ(GameIndex[1].CurrentPlayer, c.next);
  }
}

}  // namespace
