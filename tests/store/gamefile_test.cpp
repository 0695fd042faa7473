// The game file: a 7427-byte record laid out by hand from the layout tables, read into the
// current game and written back, the empty game, the completed flag in the index, damaged
// files, and the code entries of the history.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/doorfiles.h"
#include "platform/dos.h"
#include "platform/testing.h"
#include "session/session.h"
#include "store/commit.h"
#include "store/gamefile.h"
#include "store/gameindex.h"
#include "tests/store/storefixture.h"
#include "tests/support/files.h"
#include "tests/support/tileset.h"

namespace {

using namespace storefixture;
using namespace support;
auto& Board = store::CurrentGame.Board;
auto& History = store::CurrentGame.History;
auto& Players = store::CurrentGame.Players;

// The premium squares of an unused board, (row, column), from the layout of a new game.
struct Square { int row, col; };
const Square TripleWord[] = {{1, 1}, {1, 8}, {1, 15}, {8, 1}, {8, 15}, {15, 1}, {15, 8}, {15, 15}};
const Square DoubleWord[] = {{2, 2}, {2, 14}, {3, 3}, {3, 13}, {4, 4}, {4, 12}, {5, 5}, {5, 11}, {8, 8},
                             {11, 5}, {11, 11}, {12, 4}, {12, 12}, {13, 3}, {13, 13}, {14, 2}, {14, 14}};
const Square TripleLetter[] = {{2, 6}, {2, 10}, {6, 2}, {6, 6}, {6, 10}, {6, 14},
                               {10, 2}, {10, 6}, {10, 10}, {10, 14}, {14, 6}, {14, 10}};
const Square DoubleLetter[] = {{1, 4}, {1, 12}, {3, 7}, {3, 9}, {4, 1}, {4, 8}, {4, 15}, {7, 3},
                               {7, 7}, {7, 9}, {7, 13}, {8, 4}, {8, 12}, {9, 3}, {9, 7}, {9, 9},
                               {9, 13}, {12, 1}, {12, 8}, {12, 15}, {13, 7}, {13, 9}, {15, 4}, {15, 12}};
const std::string TileSet =
    "AAAAAAAAABBCCDDDDEEEEEEEEEEEEFFGGGHHIIIIIIIIIJKLLLLMMNNNNNNOOOOOOOOPPQRRRRRRSSSSTTTTTTUUUUVVWWXYYZ??";

std::size_t SquareAt(int row, int col) { return (row - 1) * 150 + (col - 1) * 10; }

// A square holding a tile of a finished turn: its premiums used up (a blank's factor is 0).
void PutTile(std::string& f, int row, int col, char letter, int factor = 1) {
  const std::size_t at = SquareAt(row, col);
  Put(f, at, Field(std::string(1, letter), 1));
  Put(f, at + 2, Int16(factor));
  f[at + 8] = 0;
  f[at + 9] = 0;
}

// Two players, a Q laid by player 2 on (2,3) (still marked as of the last play when marked), a
// W over the double word of (8,8), five tiles in the bag, a word and a pass in the history,
// and the other 89 tiles of the set on rows 9 to 14, the last a blank as E on (14,14). Every square not covered keeps its
// premium, and (15,15) its unused triple word.
std::string GameFixture(bool marked = true) {
  std::string f(7427, '\0');
  for (int r = 1; r <= 15; ++r)
    for (int c = 1; c <= 15; ++c) {
      Put(f, SquareAt(r, c) + 2, Int16(1));
      Put(f, SquareAt(r, c) + 4, Int16(1));
    }
  for (Square q : TripleWord) f[SquareAt(q.row, q.col) + 9] = 1;
  for (Square q : DoubleWord) f[SquareAt(q.row, q.col) + 8] = 1;
  for (Square q : TripleLetter) Put(f, SquareAt(q.row, q.col) + 2, Int16(3));
  for (Square q : DoubleLetter) Put(f, SquareAt(q.row, q.col) + 2, Int16(2));

  PutTile(f, 2, 3, 'Q');
  Put(f, SquareAt(2, 3) + 4, Int16(2));
  Put(f, SquareAt(2, 3) + 6, Int16(marked ? 2 : 0));
  PutTile(f, 8, 8, 'W');

  Put(f, 2250, Field("Ann Lee", 25));
  Put(f, 2250 + 26, Int16(123));
  const char* rack[7] = {"A", "", "?", "Z", "", "", "E"};
  for (int s = 0; s < 7; ++s) Put(f, 2250 + 28 + s * 2, Field(rack[s], 1));
  Put(f, 2292, Field("Bob Stone", 25));
  Put(f, 2292 + 26, Int16(-5));

  Put(f, 2418, Int16(2));
  const std::string bag = "XYVWK";
  Put(f, 2420, Field(bag, 100));
  Put(f, 2521, Int16(17));
  Put(f, 2523, Int16(1));

  f[2525] = 3;
  Put(f, 2525 + 1, Field("QUIZ", 15));
  Put(f, 2525 + 17, Int16(22));
  Put(f, 2525 + 19, Field("Ann Lee", 25));
  Put(f, 2525 + 45, std::string{16, 15, 3, 3});  // down column 3 to the bottom edge
  f[2574] = static_cast<char>(200);
  Put(f, 2574 + 1, Field("$", 15));
  Put(f, 2574 + 19, Field("Bob Stone", 25));

  Put(f, 7425, Int16(300));

  std::string rest = TileSet;
  for (char t : std::string("QW") + "A?ZE" + bag) rest.erase(rest.find(t), 1);
  EXPECT_EQ(rest.size(), 89u);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const int row = 9 + static_cast<int>(i) / 15, col = 1 + static_cast<int>(i) % 15;
    if (rest[i] == '?') PutTile(f, row, col, 'E', 0);
    else PutTile(f, row, col, rest[i]);
  }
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
  EXPECT_EQ(store::CurrentGame.PlayerCount, 2);
  EXPECT_EQ(store::CurrentGame.PlayNumber, 300);
  EXPECT_EQ(store::CurrentGame.Bag, "XYVWK");
  EXPECT_EQ(store::CurrentGame.PointsTally, 17);
  EXPECT_EQ(store::CurrentGame.BonusCount, 1);
  EXPECT_EQ(Board[2][3].Letter, "Q");
  EXPECT_EQ(Board[2][3].LetterFactor, 1);
  EXPECT_EQ(Board[2][3].SquareLetterFactor, 2);
  EXPECT_EQ(Board[2][3].PlacedBy, 2);
  EXPECT_TRUE(Board[15][15].TripleWord);
  EXPECT_FALSE(Board[15][15].DoubleWord);
  EXPECT_FALSE(Board[8][8].DoubleWord);  // taken from the file, not the new game's layout
  EXPECT_EQ(Board[8][8].Letter, "W");
  EXPECT_EQ(Board[9][1].Letter, "A");
  EXPECT_EQ(Board[14][14].Letter, "E");  // a blank standing for E
  EXPECT_EQ(Board[14][14].LetterFactor, 0);
  EXPECT_FALSE(Board[14][14].DoubleWord);
  EXPECT_TRUE(Board[14][15].Letter.empty());
  EXPECT_EQ(Board[1][4].LetterFactor, 2);
  EXPECT_TRUE(Board[8][1].TripleWord);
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
  EXPECT_EQ(History[1].KeyRow, 16);
  EXPECT_EQ(History[1].KeyEndRow, 15);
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
  store::GameIndex[4].Completed = true;  // the fixture keeps the marks of a last play
  store::LoadGame(4);
  EXPECT_EQ(Players[1].Name, "?]2;pwned?eve ?c");
  EXPECT_EQ(Players[2].Name, "Eve?");
  EXPECT_EQ(History[1].PlayerName, "?c\x80") << "C cedilla of code page 437 stays";
  EXPECT_EQ(History[2].PlayerName, "Bob Stone");
}

TEST_F(StoreGameFile, SavingWritesTheRecordAndTheCompletedFlag) {
  WriteBytes("GameFil.3", GameFixture());
  store::GameIndex[3].Completed = true;  // the marks of the last play are kept by its end only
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
  store::CurrentGame.PlayerCount = 4;
  const char* tiles = "KJXQ";
  for (int k = 1; k <= 4; ++k) {
    Players[k].Name = "Player " + std::to_string(k);
    Players[k].Score = static_cast<int16_t>(k * 100 - 130);
    Players[k].Rack[k] = std::string(1, tiles[k - 1]);
  }
  // A blank played as W on the centre by player 3, the play that ended the game.
  Board[8][8].Letter = "W";
  Board[8][8].LetterFactor = 0;
  Board[8][8].DoubleWord = false;
  Board[8][8].PlacedBy = 3;
  store::GameCompleted = true;
  store::CurrentGame.Bag = "EEEIOU";
  store::CurrentGame.BonusCount = 2;
  store::CurrentGame.PointsTally = -1;
  store::CurrentGame.PlayNumber = 42;
  // A full history, its last word worth the most any word can be.
  for (int i = 1; i <= 99; ++i) History[i].Word = "$";
  History[100].Word = "ZEBRA";
  History[100].Points = 12150;
  History[100].KeyRow = History[100].KeyEndRow = 1;
  History[100].KeyCol = 16;
  History[100].KeyEndCol = 15;
  support::CompleteTileSet();
  store::SaveGame(9);
  std::string saved = ReadBytes("GameFil.9");
  ASSERT_EQ(saved.size(), 7427u);

  store::NewGameState();
  store::LoadGame(9);
  EXPECT_EQ(Players[4].Name, "Player 4");
  EXPECT_EQ(Players[1].Score, -30);
  EXPECT_EQ(Players[3].Rack[3], "X");
  EXPECT_EQ(Board[8][8].Letter, "W");
  EXPECT_EQ(Board[8][8].LetterFactor, 0);
  EXPECT_EQ(Board[8][8].PlacedBy, 3);
  EXPECT_EQ(Board[1][4].LetterFactor, 1);  // covered by the rest of the set, used up
  EXPECT_EQ(Board[7][7].LetterFactor, 2);
  EXPECT_EQ(store::CurrentGame.Bag, "EEEIOU");
  EXPECT_EQ(store::CurrentGame.BonusCount, 2);
  EXPECT_EQ(store::CurrentGame.PointsTally, -1);
  EXPECT_EQ(store::CurrentGame.PlayNumber, 42);
  EXPECT_EQ(History[100].Word, "ZEBRA");
  EXPECT_EQ(History[100].Points, 12150);
  EXPECT_EQ(History[100].KeyCol, 16);
  store::SaveGame(9);
  EXPECT_EQ(ReadBytes("GameFil.9"), saved);
}

TEST_F(StoreGameFile, ATwoPlayerGameReloadsWithSeatsThreeAndFourEmpty) {
  store::CurrentGame.PlayerCount = 2;
  for (int k = 1; k <= 4; ++k) Players[k].Name = "Seat " + std::to_string(k);
  store::SaveGame(2);
  store::NewGameState();
  store::LoadGame(2);
  EXPECT_EQ(Players[2].Name, "Seat 2");
  EXPECT_EQ(Players[3].Name, "");
  EXPECT_EQ(Players[4].Name, "");
}

TEST_F(StoreGameFile, AGameWithoutAFileIsTheEmptyGame) {
  store::CurrentGame.PlayerCount = 3;
  store::CurrentGame.Bag = "A";
  store::NewGameState();
  store::LoadGame(5);
  EXPECT_EQ(store::CurrentGame.PlayerCount, 0);
  EXPECT_EQ(store::CurrentGame.Bag.size(), 100u);
  EXPECT_EQ(store::CurrentGame.PlayNumber, 1);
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
    if (c.file != nullptr) WriteBytes(c.file, GameFixture(false));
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
    EXPECT_EQ(store::CurrentGame.PlayerCount, 0);
    EXPECT_EQ(ReadBytes("GameFil.1"), c.bytes);
  }
}

// One field at a time set to what no game of the door can hold, in a sound file of a game in
// progress: the file is a damaged game, refused before it is loaded and never played.
TEST_F(StoreGameFile, AFileHoldingWhatNoGameCanIsDamaged) {
  const std::size_t empty = SquareAt(5, 6);      // a plain square, no tile
  const std::size_t centre = SquareAt(8, 8);     // the W over the double word
  const std::size_t bag = 2420, ann = 2250, bob = 2292, second = 2574, third = 2623;
  struct Case { const char* what; std::size_t at; std::string bytes; };
  const Case cases[] = {
      {"a letter factor of 32767", empty + 2, Int16(32767)},
      {"a double letter off its square", empty + 2, Int16(2)},
      {"an empty square without its premium", SquareAt(2, 2) + 8, std::string(1, '\0')},
      {"a double word off its square", empty + 8, "\1"},
      {"a triple word under a tile", centre + 9, "\1"},
      {"a tile's premium not used up", centre + 2, Int16(2)},
      {"a negative letter factor", centre + 2, Int16(-1)},
      {"a square's saved factor of 0", empty + 4, Int16(0)},
      {"a square's saved factor of 4", centre + 4, Int16(4)},
      {"a lower-case letter", centre, Field("w", 1)},
      {"a blank on the board as a question mark", centre, Field("?", 1)},
      {"a letter field longer than a letter", centre, "\2WW"},
      {"a mark in a game still going on", centre + 6, Int16(1)},
      {"a mark on an empty square", empty + 6, Int16(1)},
      {"a rack slot of another character", ann + 28 + 2, Field("*", 1)},
      {"a rack slot longer than a tile", ann + 28, "\2AA"},
      {"a score below what a rack can cost", bob + 26, Int16(-50)},
      {"a bag character that is no tile", bag + 1, "1"},
      {"a bag longer than 100", bag, "\x65"},
      {"a tile too many: a second K", bag + 1, "K"},
      {"a third blank", bag + 1, "?"},
      {"a tile gone from the bag", bag, "\4"},
      {"five players", 2418, Int16(5)},
      {"play number 0", 7425, Int16(0)},
      {"a negative play number", 7425, Int16(-300)},
      {"a negative bonus count", 2523, Int16(-1)},
      {"more bonuses than tiles on the board", 2523, Int16(92)},
      {"a word's points above what a word can score", 2525 + 17, Int16(12151)},
      {"a word's negative points", 2525 + 17, Int16(-1)},
      {"a word's key off the board", 2525 + 47, std::string{static_cast<char>(255), static_cast<char>(255)}},
      {"a word's keys longer than the word has room", 2525 + 45, std::string{4, 4, 3, 3}},
      {"a word of one letter", 2525 + 1, Field("Q", 15)},
      {"a word with a digit", 2525 + 1, Field("QU1Z", 15)},
      {"a word field longer than 15", 2525 + 1, "\x10"},
      {"an unknown code", second + 1, Field("&", 15)},
      {"a pass with points", second + 17, Int16(5)},
      {"a pass with keys", second + 45, "\1"},
      {"a history with a gap", third + 49 + 1, Field("$", 15)},
      {"a bonus not counted", third + 1, Field("%", 15)},
  };
  const std::string sound = GameFixture(false);
  store::GameIndex[1].PlayerNames[1] = "Ann Lee";
  store::GameIndex[1].PlayerNames[2] = "Bob Stone";
  store::GameIndex[1].Started = true;
  WriteBytes("GameFil.1", sound);
  ASSERT_TRUE(store::GameFileLoadable(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = sound;
    Put(bytes, c.at, c.bytes);
    if (std::string(c.what) == "a bonus not counted") Put(bytes, 2523, Int16(0));
    WriteBytes("GameFil.1", bytes);
    EXPECT_FALSE(store::GameFileLoadable(1));
    store::NewGameState();
    try {
      store::LoadGame(1);
      ADD_FAILURE() << "loaded a game no door could have written";
    } catch (const platform::testing::HaltException& e) {
      EXPECT_EQ(e.Code, platform::ErrDiskRead);
    }
    EXPECT_EQ(store::CurrentGame.PlayerCount, 0);  // nothing of it was taken in
    EXPECT_EQ(store::CurrentGame.Bag.size(), 100u);
    EXPECT_EQ(ReadBytes("GameFil.1"), bytes);
  }
  // A record one byte too long is no game file either.
  WriteBytes("GameFil.1", sound + '\0');
  EXPECT_FALSE(store::GameFileLoadable(1));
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
  store::CommitDoorFiles();
  platform::UnlockDoorFiles();
  EXPECT_EQ(store::ChangedGames, 1u << 3);

  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
  store::SaveGame(2);
  // The game file's name comes to hold a directory before the commit renames over it.
  std::filesystem::create_directory("GameFil.2");
  EXPECT_THROW(store::CommitDoorFiles(), platform::testing::HaltException);
  EXPECT_EQ(store::ChangedGames, 1u << 3);
}

TEST_F(StoreGameFile, HistoryCodesFillTheFirstFreeEntry) {
  session::DoorSession.UserName = "Ann Lee";
  store::CurrentGame.PlayNumber = 300;  // the entry keeps its low 8 bits
  History[1].Word = "QUIZ";
  store::AddHistoryCode('$', session::DoorSession.UserName);
  EXPECT_EQ(History[2].Word, "$");
  EXPECT_EQ(History[2].PlayNo, 44);
  EXPECT_EQ(History[2].PlayerName, "Ann Lee");
  EXPECT_EQ(History[2].Points, 0);
  EXPECT_EQ(History[3].Word, "");
}

TEST_F(StoreGameFile, AFullHistoryTakesNoMoreCodes) {
  for (int i = 1; i <= 100; ++i) History[i].Word = "W" + std::to_string(i);
  session::DoorSession.UserName = "Bob Stone";
  store::AddHistoryCode('#', session::DoorSession.UserName);
  for (int i = 1; i <= 100; ++i) {
    EXPECT_EQ(History[i].Word, "W" + std::to_string(i));
    EXPECT_EQ(History[i].PlayerName, "");
  }
}

}  // namespace
