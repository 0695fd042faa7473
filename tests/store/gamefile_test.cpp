// The game file: a 7427-byte record laid out by hand from the layout tables, read into the
// current game and written back, the empty game, the completed flag in the index, damaged
// files, and the code entries of the history.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/doorfiles.h"
#include "platform/dos.h"
#include "platform/testing.h"
#include "session/session.h"
#include "store/gamefile.h"
#include "store/gameindex.h"
#include "tests/store/storefixture.h"
#include "tests/support/files.h"

namespace {

using namespace storefixture;
using namespace support;
using store::Board;
using store::History;
using store::Players;

// Two players, a Q laid this turn by player 2 on (2,3), an unused triple word on (15,15),
// five tiles in the bag, a word and a pass in the history. Every other byte is zero.
std::string GameFixture() {
  std::string f(7427, '\0');
  const std::size_t q = 1 * 150 + 2 * 10;  // (2,3)
  Put(f, q, Field("Q", 1));
  Put(f, q + 2, Int16(1));
  Put(f, q + 4, Int16(2));
  Put(f, q + 6, Int16(2));
  const std::size_t corner = 14 * 150 + 14 * 10;  // (15,15)
  Put(f, corner + 2, Int16(1));
  Put(f, corner + 4, Int16(1));
  f[corner + 9] = 1;

  Put(f, 2250, Field("Ann Lee", 25));
  Put(f, 2250 + 26, Int16(123));
  const char* rack[7] = {"A", "", "?", "Z", "", "", "E"};
  for (int s = 0; s < 7; ++s) Put(f, 2250 + 28 + s * 2, Field(rack[s], 1));
  Put(f, 2292, Field("Bob Stone", 25));
  Put(f, 2292 + 26, Int16(-5));

  Put(f, 2418, Int16(2));
  Put(f, 2420, Field("XYZ??", 100));
  Put(f, 2521, Int16(17));
  Put(f, 2523, Int16(1));

  f[2525] = 3;
  Put(f, 2525 + 1, Field("QUIZ", 15));
  Put(f, 2525 + 17, Int16(22));
  Put(f, 2525 + 19, Field("Ann Lee", 25));
  Put(f, 2525 + 45, std::string{2, 6, 3, 3});
  f[2574] = static_cast<char>(200);
  Put(f, 2574 + 1, Field("$", 15));
  Put(f, 2574 + 19, Field("Bob Stone", 25));

  Put(f, 7425, Int16(300));
  return f;
}

std::string EmptyIndexBytes() {
  std::string file;
  for (int k = 1; k <= 9; ++k) file += EmptyIndexRecordBytes(k);
  return file;
}

class StoreGameFile : public ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    for (int k = 1; k <= 9; ++k) store::GameIndex[k] = store::EmptyGameIndexRecord(k);
    store::NewGameState();
  }
};

TEST_F(StoreGameFile, RecordLoadsFieldByField) {
  WriteBytes("GameFil.4", GameFixture());
  store::GameIndex[4].Completed = true;
  store::LoadGame(4);
  EXPECT_TRUE(store::GameCompleted);
  EXPECT_EQ(store::PlayerCount, 2);
  EXPECT_EQ(store::PlayNumber, 300);
  EXPECT_EQ(store::Bag, "XYZ??");
  EXPECT_EQ(store::PointsTally, 17);
  EXPECT_EQ(store::BonusCount, 1);
  EXPECT_EQ(Board[2][3].Letter, "Q");
  EXPECT_EQ(Board[2][3].LetterFactor, 1);
  EXPECT_EQ(Board[2][3].SquareLetterFactor, 2);
  EXPECT_EQ(Board[2][3].PlacedBy, 2);
  EXPECT_TRUE(Board[15][15].TripleWord);
  EXPECT_FALSE(Board[15][15].DoubleWord);
  EXPECT_FALSE(Board[8][8].DoubleWord);  // taken from the file, not the new game's layout
  EXPECT_EQ(Players[1].Name, "Ann Lee");
  EXPECT_EQ(Players[1].Score, 123);
  EXPECT_EQ(Players[1].Rack[1], "A");
  EXPECT_EQ(Players[1].Rack[2], "");
  EXPECT_EQ(Players[1].Rack[3], "?");
  EXPECT_EQ(Players[1].Rack[7], "E");
  EXPECT_EQ(Players[2].Name, "Bob Stone");
  EXPECT_EQ(Players[2].Score, -5);
  EXPECT_EQ(History[1].PlayNo, 3);
  EXPECT_EQ(History[1].Word, "QUIZ");
  EXPECT_EQ(History[1].Points, 22);
  EXPECT_EQ(History[1].PlayerName, "Ann Lee");
  EXPECT_EQ(History[1].KeyRow, 2);
  EXPECT_EQ(History[1].KeyEndRow, 6);
  EXPECT_EQ(History[1].KeyCol, 3);
  EXPECT_EQ(History[1].KeyEndCol, 3);
  EXPECT_EQ(History[2].PlayNo, 200);
  EXPECT_EQ(History[2].Word, "$");
  EXPECT_EQ(History[3].Word, "");
}

TEST_F(StoreGameFile, ControlCharactersInPlayerNamesReachNobody) {
  std::string f = GameFixture();
  Put(f, 2250, Field("\x1b]2;pwned\x07" "eve \x1b" "c", 25));
  Put(f, 2292, Field("Eve\x1b", 25));
  Put(f, 2525 + 19, Field("\x1b" "c\x80", 25));
  WriteBytes("GameFil.4", f);
  store::LoadGame(4);
  EXPECT_EQ(Players[1].Name, "?]2;pwned?eve ?c");
  EXPECT_EQ(Players[2].Name, "Eve?");
  EXPECT_EQ(History[1].PlayerName, "?c\x80") << "C cedilla of code page 437 stays";
  EXPECT_EQ(History[2].PlayerName, "Bob Stone");
}

TEST_F(StoreGameFile, SavingWritesTheRecordAndTheCompletedFlag) {
  WriteBytes("GameFil.3", GameFixture());
  store::LoadGame(3);
  // A stale seat past the player count is not written.
  Players[3].Name = "Gone Away";
  Players[3].Score = 99;
  store::GameCompleted = true;
  store::SaveGame(3);
  EXPECT_EQ(ReadBytes("GameFil.3"), GameFixture());
  std::string index = EmptyIndexBytes();
  index[2 * 226 + 225] = 1;
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), index);
}

TEST_F(StoreGameFile, SaveThenLoadGivesTheSameGame) {
  store::PlayerCount = 4;
  for (int k = 1; k <= 4; ++k) {
    Players[k].Name = "Player " + std::to_string(k);
    Players[k].Score = static_cast<int16_t>(k * 100 - 250);
    Players[k].Rack[k] = "K";
  }
  Board[8][8].Letter = "W";
  Board[8][8].LetterFactor = 0;
  Board[8][8].PlacedBy = 3;
  store::Bag = "EEEIOU";
  store::BonusCount = 2;
  store::PointsTally = -1;
  store::PlayNumber = 42;
  History[100].Word = "ZEBRA";
  History[100].Points = 32767;
  History[100].KeyCol = 255;
  store::SaveGame(9);
  std::string saved = ReadBytes("GameFil.9");
  ASSERT_EQ(saved.size(), 7427u);

  store::NewGameState();
  store::LoadGame(9);
  EXPECT_EQ(Players[4].Name, "Player 4");
  EXPECT_EQ(Players[1].Score, -150);
  EXPECT_EQ(Players[3].Rack[3], "K");
  EXPECT_EQ(Board[8][8].Letter, "W");
  EXPECT_EQ(Board[8][8].LetterFactor, 0);
  EXPECT_TRUE(Board[8][8].DoubleWord);
  EXPECT_EQ(Board[1][4].LetterFactor, 2);
  EXPECT_EQ(store::Bag, "EEEIOU");
  EXPECT_EQ(store::BonusCount, 2);
  EXPECT_EQ(store::PointsTally, -1);
  EXPECT_EQ(store::PlayNumber, 42);
  EXPECT_EQ(History[100].Word, "ZEBRA");
  EXPECT_EQ(History[100].Points, 32767);
  EXPECT_EQ(History[100].KeyCol, 255);
  store::SaveGame(9);
  EXPECT_EQ(ReadBytes("GameFil.9"), saved);
}

TEST_F(StoreGameFile, ATwoPlayerGameReloadsWithSeatsThreeAndFourEmpty) {
  store::PlayerCount = 2;
  for (int k = 1; k <= 4; ++k) Players[k].Name = "Seat " + std::to_string(k);
  store::SaveGame(2);
  store::NewGameState();
  store::LoadGame(2);
  EXPECT_EQ(Players[2].Name, "Seat 2");
  EXPECT_EQ(Players[3].Name, "");
  EXPECT_EQ(Players[4].Name, "");
}

TEST_F(StoreGameFile, AGameWithoutAFileIsTheEmptyGame) {
  store::PlayerCount = 3;
  store::Bag = "A";
  store::NewGameState();
  store::LoadGame(5);
  EXPECT_EQ(store::PlayerCount, 0);
  EXPECT_EQ(store::Bag.size(), 100u);
  EXPECT_EQ(store::PlayNumber, 1);
  EXPECT_FALSE(store::GameCompleted);
  EXPECT_EQ(History[1].Word, "");
  EXPECT_FALSE(std::filesystem::exists("GameFil.5"));

  int tripleWord = 0, doubleWord = 0, tripleLetter = 0, doubleLetter = 0;
  for (int r = 1; r <= 15; ++r) {
    for (int c = 1; c <= 15; ++c) {
      tripleWord += Board[r][c].TripleWord;
      doubleWord += Board[r][c].DoubleWord;
      tripleLetter += Board[r][c].LetterFactor == 3;
      doubleLetter += Board[r][c].LetterFactor == 2;
      EXPECT_EQ(Board[r][c].SquareLetterFactor, 1);
      EXPECT_EQ(Board[r][c].Letter, "");
    }
  }
  EXPECT_EQ(tripleWord, 8);
  EXPECT_EQ(doubleWord, 17);
  EXPECT_EQ(tripleLetter, 12);
  EXPECT_EQ(doubleLetter, 24);
  struct Square { int row, col; bool tw, dw; int factor; };
  for (Square s : {Square{1, 1, true, false, 1}, {8, 8, false, true, 1}, {1, 4, false, false, 2},
                   {2, 6, false, false, 3}, {15, 12, false, false, 2}, {14, 14, false, true, 1},
                   {8, 2, false, false, 1}}) {
    SCOPED_TRACE(std::to_string(s.row) + "," + std::to_string(s.col));
    EXPECT_EQ(Board[s.row][s.col].TripleWord, s.tw);
    EXPECT_EQ(Board[s.row][s.col].DoubleWord, s.dw);
    EXPECT_EQ(Board[s.row][s.col].LetterFactor, s.factor);
  }
}

// A slot the index says nothing about may lack its file (nobody has joined it yet); a slot
// with a seated name, a start or an end must have one, or the game is damaged.
TEST_F(StoreGameFile, OnlyAnEmptySlotMayLackItsFile) {
  struct Case { int seat; bool started, completed; const char* file; bool loadable; };
  const Case cases[] = {
      {0, false, false, nullptr, true},        // empty slot: nobody has joined yet
      {1, false, false, nullptr, false},       // a waiting player
      {3, false, false, nullptr, false},       // a name in the third seat only
      {0, true, false, nullptr, false},        // started
      {0, false, true, nullptr, false},        // completed
      {1, false, false, "GameFil.3", true},
      {1, false, false, "GAMEFIL.3", true},    // the file spelled in capitals
      {1, false, false, "GameFil.4", false},   // another game's file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.seat) + (c.started ? " started" : "") +
                 (c.completed ? " completed" : "") + " " + (c.file ? c.file : "no file"));
    for (const char* name : {"GameFil.3", "GAMEFIL.3", "GameFil.4"}) std::filesystem::remove(name);
    store::GameIndexRecord& record = store::GameIndex[3];
    record = store::EmptyGameIndexRecord(3);
    if (c.seat != 0) record.PlayerNames[c.seat] = "Ann Lee";
    record.Started = c.started;
    record.Completed = c.completed;
    if (c.file != nullptr) WriteBytes(c.file, GameFixture());
    EXPECT_EQ(store::GameFileLoadable(3), c.loadable);
  }
  EXPECT_FALSE(store::GameFileLoadable(0));
  EXPECT_FALSE(store::GameFileLoadable(10));
}

TEST_F(StoreGameFile, FilesAreNamedWithoutPadding) {
  EXPECT_EQ(store::GameFileName(9), "GameFil.9");
  EXPECT_EQ(store::GameFileName(1), "GameFil.1");
  store::SaveGame(9);
  EXPECT_TRUE(std::filesystem::exists("GameFil.9"));
  EXPECT_FALSE(std::filesystem::exists("GameFil.09"));
}

TEST_F(StoreGameFile, ADamagedFileIsAReadErrorAndStaysAsItWas) {
  std::string badCount = GameFixture();
  Put(badCount, 2418, Int16(5));
  std::string negative = GameFixture();
  Put(negative, 2418, Int16(-1));
  struct Case { const char* what; std::string bytes; };
  for (const Case& c : {Case{"short", GameFixture().substr(0, 7426)}, Case{"empty", ""},
                        Case{"five players", badCount}, Case{"negative count", negative}}) {
    SCOPED_TRACE(c.what);
    store::NewGameState();
    WriteBytes("GameFil.1", c.bytes);
    try {
      store::LoadGame(1);
      ADD_FAILURE() << "loaded a damaged game file";
    } catch (const platform::testing::HaltException& e) {
      EXPECT_EQ(e.Code, platform::ErrDiskRead);
    }
    EXPECT_EQ(store::PlayerCount, 0);
    EXPECT_EQ(ReadBytes("GameFil.1"), c.bytes);
  }
}

TEST_F(StoreGameFile, AGameFileThatCannotBeReadIsNeverTakenForEmpty) {
  std::filesystem::create_directory("GameFil.6");
  try {
    store::LoadGame(6);
    FAIL() << "an unreadable game file read as empty";
  } catch (const platform::testing::HaltException& e) {
    EXPECT_EQ(e.Code, platform::ErrAccessDenied);
  }
}

TEST_F(StoreGameFile, AFailedSaveStopsTheDoorBeforeTheIndexIsWritten) {
  // A directory in the game file's place: the rename over it fails as a full disk would.
  std::filesystem::create_directory("GameFil.2");
  store::GameCompleted = true;
  try {
    store::SaveGame(2);
    FAIL() << "a failed save went on";
  } catch (const platform::testing::HaltException& e) {
    EXPECT_NE(e.Code, 0);
    EXPECT_NE(e.ErrorAddress, 0u);
  }
  EXPECT_TRUE(std::filesystem::is_directory("GameFil.2"));
  EXPECT_FALSE(std::filesystem::exists("Lexigam.Ndx"));
  int left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) left += entry.path() != "./GameFil.2";
  EXPECT_EQ(left, 0) << "a temporary file was left behind";
}

// The call log's games are those whose save reached the disk: a turn saved under the lock
// counts once its group is committed, never when the commit fails.
TEST_F(StoreGameFile, AGameCountsAsChangedOnlyOnceItsSaveIsCommitted) {
  store::ChangedGames = 0;
  store::CreateGameIndex();
  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
  store::SaveGame(3);
  EXPECT_EQ(store::ChangedGames, 0);  // gathered, not yet saved
  platform::UnlockDoorFiles();
  EXPECT_EQ(store::ChangedGames, 1u << 3);

  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
  store::SaveGame(2);
  // The game file's name comes to hold a directory before the commit renames over it.
  std::filesystem::create_directory("GameFil.2");
  EXPECT_THROW(platform::UnlockDoorFiles(), platform::testing::HaltException);
  EXPECT_EQ(store::ChangedGames, 1u << 3);
}

TEST_F(StoreGameFile, HistoryCodesFillTheFirstFreeEntry) {
  session::DoorSession.UserName = "Ann Lee";
  store::PlayNumber = 300;  // the entry keeps its low 8 bits
  History[1].Word = "QUIZ";
  store::AddHistoryCode('$');
  EXPECT_EQ(History[2].Word, "$");
  EXPECT_EQ(History[2].PlayNo, 44);
  EXPECT_EQ(History[2].PlayerName, "Ann Lee");
  EXPECT_EQ(History[2].Points, 0);
  EXPECT_EQ(History[3].Word, "");
}

TEST_F(StoreGameFile, AFullHistoryTakesNoMoreCodes) {
  for (int i = 1; i <= 100; ++i) History[i].Word = "W" + std::to_string(i);
  session::DoorSession.UserName = "Bob Stone";
  store::AddHistoryCode('#');
  for (int i = 1; i <= 100; ++i) {
    EXPECT_EQ(History[i].Word, "W" + std::to_string(i));
    EXPECT_EQ(History[i].PlayerName, "");
  }
}

}  // namespace
