// "League.Dat" read and written, and a game's state: its bytes, its hash, its checks, and the
// same files on another board once the state is put there.
#include "league/leaguestate.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lobby/leaving.h"
#include "platform/dos.h"
#include "platform/doorfiles.h"
#include "store/commit.h"
#include "tests/lobby/lobbyfixture.h"

namespace {

using support::ReadBytes;
using support::WriteBytes;

// Both are 64 lower-case hex digits, the length of a SHA-256, and they differ so that a swap of
// two hash fields shows.
const std::string HashA(64, 'a');
const std::string HashB = std::string(63, '0') + "f";

// Values at the edges of their types: the serial is past 2147483647, so a signed 32-bit reading
// would break it. Game 9 has an empty Confirmed before a filled Head, which only works if an empty
// field keeps its place on the line.
league::LeagueStateRecord FullRecord() {
  league::LeagueStateRecord r;
  r.Serial = 4000000000u;
  r.Games[3] = {7, HashA, HashB};
  r.Games[9] = {1, "", HashA};
  r.Pending.push_back({12, 3, HashA, HashB, "Ann Lee@MYBBS", "turn", "2026-12-24 10:00"});
  league::MemberStateRecord m;
  m.Address = "21:3/110";
  m.Window.Highest = 70;
  // The highest and the lowest bit set, so the window has to keep all 64 bits through its hex
  // text.
  m.Window.Seen = 0x8000000000000001ull;
  m.Applied = 12;
  m.LastDate = "2026-12-24 11:00";
  r.Members.push_back(m);
  r.Spool.push_back({"lx00030064_0000000c.lxp", "21:3/110"});
  return r;
}

TEST(LeagueStateFile, EveryEntryReadsBackAsWritten) {
  const league::LeagueStateRecord r = FullRecord();
  const std::string text = league::LeagueStateText(r);
  const league::LeagueStateRecord back = league::ParseLeagueState(text);
  // Comparing the texts covers the fields not looked at singly below. Those single checks are
  // still needed, since a field the writer left out would be missing from both texts.
  EXPECT_EQ(league::LeagueStateText(back), text);
  EXPECT_EQ(back.Serial, 4000000000u);
  EXPECT_EQ(back.Games[3].Seq, 7u);
  EXPECT_EQ(back.Games[3].Head, HashB);
  EXPECT_EQ(back.Games[9].Confirmed, "");
  ASSERT_EQ(back.Pending.size(), 1u);
  EXPECT_EQ(back.Pending[0].Who, "Ann Lee@MYBBS");
  ASSERT_EQ(back.Members.size(), 1u);
  EXPECT_EQ(back.Members[0].Window.Seen, 0x8000000000000001ull);
  EXPECT_EQ(back.Members[0].Applied, 12u);
  ASSERT_EQ(back.Spool.size(), 1u);
  EXPECT_EQ(back.Spool[0].To, "21:3/110");
  // Lines end CR LF, fields apart by tabs.
  EXPECT_NE(text.find("GAME\t3\t7\t" + HashA + "\t" + HashB + "\r\n"), std::string::npos);
}

TEST(LeagueStateFile, ALineThatDoesNotReadIsDroppedAlone) {
  // Stands before and after the bad line, so that line is met in the middle of a file and not at
  // its end.
  const std::string good = "GAME\t2\t5\t\t" + HashA + "\r\n";
  const char* bad[] = {
      "GAME\t0\t5\t\t\r\n",                          // no game 0
      "GAME\t10\t5\t\t\r\n",                         // nor 10
      "GAME\t4\t4294967296\t\t\r\n",                 // a sequence past 32 bits
      "GAME\t4\t5\tnothex\t\r\n",                    // a hash that is none
      "GAME\t4\t5\t\t\t\r\n",                        // a field too many
      "PENDING\t1\t4\t\t\tAnn\x01Lee\tturn\tx\r\n",  // a control character
      "MEMBER\t21:3/110\t1\tzz\t0\t\r\n",            // a window that is not hex
      "SPOOL\t../Lexigam.Ndx\t21:3/110\r\n",         // a spool name that leaves the folder
      "SPOOL\t.hidden\t21:3/110\r\n",
      "WHAT\t1\r\n",
  };
  for (const char* line : bad) {
    const league::LeagueStateRecord r = league::ParseLeagueState(good + line + good);
    // Game 2 keeps its sequence, and whatever the bad line would have filled stays at its default.
    EXPECT_EQ(r.Games[2].Seq, 5u) << line;
    EXPECT_EQ(r.Games[4].Seq, 0u) << line;
    EXPECT_TRUE(r.Pending.empty()) << line;
    EXPECT_TRUE(r.Members.empty()) << line;
    EXPECT_TRUE(r.Spool.empty()) << line;
  }
}

class GameStateTest : public lobbyfixture::LobbyTest {};

TEST_F(GameStateTest, AnUnplayedGameHasTheEmptyHashWhateverFilesThereAre) {
  for (int g = 1; g <= store::GameCount; ++g) {
    EXPECT_EQ(league::GameStateBytes(g), league::EmptyGameStateBytes(g));
    EXPECT_EQ(league::StateHash(g, league::GameStateBytes(g)), "");
  }
  // An index now exists, and the removed points are 18 zero bytes, two for each of games 1 to 9.
  // Files without play in them must not change the hash.
  store::CreateGameIndex();
  WriteBytes(lobby::RemovedFileName, std::string(18, '\0'));
  EXPECT_EQ(league::StateHash(5, league::GameStateBytes(5)), "");
  // The layout: the index record, whether the file exists, the removed points.
  const std::string state = league::EmptyGameStateBytes(5);
  // Without a game file the state is 229 bytes: the record, a flag of 0 and the points.
  ASSERT_EQ(state.size(), 226u + 1 + 2);
  // The record carries the game's own digit even when nobody has played, so an empty state is not
  // all zeros.
  EXPECT_EQ(state[188 + 1], '5');
}

TEST_F(GameStateTest, APutStateGivesAnotherBoardTheSameFiles) {
  Seat(4, {"Ann Lee@MYBBS", "Bob Ray@HUB"});
  store::GameIndex[4].Started = true;
  store::SaveGameIndex();
  store::SaveGame(4);
  // Each game has two bytes, low byte first, so game 4 starts at offset (4 - 1) * 2 = 6 and has 7
  // points here.
  WriteBytes(lobby::RemovedFileName, std::string(6, '\0') + "\x07\x00" + std::string(10, '\0'));
  const std::string state = league::GameStateBytes(4);
  EXPECT_EQ(state.size(), 226u + 1 + 7427 + 2);
  // The length is given because a plain C string would end at the zero byte.
  EXPECT_EQ(state.substr(state.size() - 2), std::string("\x07\x00", 2));
  const std::string hash = league::StateHash(4, state);
  EXPECT_EQ(hash, league::Sha256Hex(state));
  EXPECT_TRUE(league::GameStateValid(4, state));

  // Read before the directory changes, as these names are relative and would then mean the other
  // board's files.
  const std::string index = ReadBytes(store::GameIndexFileName);
  const std::string file = ReadBytes(store::GameFileName(4));
  std::filesystem::create_directory("other");
  ASSERT_EQ(platform::ChangeDirectory("other"), 0);
  // The order matters: lock, put the state, commit, unlock. The files are compared only after the
  // commit.
  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
  league::PutGameState(4, state);
  // Reads within the group see the state already.
  EXPECT_EQ(league::StateHash(4, league::GameStateBytes(4)), hash);
  store::CommitDoorFiles();
  platform::UnlockDoorFiles();
  EXPECT_EQ(ReadBytes(store::GameIndexFileName), index);
  EXPECT_EQ(ReadBytes(store::GameFileName(4)), file);
  EXPECT_EQ(league::StateHash(4, league::GameStateBytes(4)), hash);
  // Putting game 4 leaves its neighbour unplayed.
  EXPECT_EQ(league::StateHash(3, league::GameStateBytes(3)), "");
  ASSERT_EQ(platform::ChangeDirectory(".."), 0);
}

TEST_F(GameStateTest, OnlyAStateTheDoorCanHoldIsValid) {
  Seat(2, {"Ann Lee@MYBBS"});
  store::SaveGameIndex();
  store::SaveGame(2);
  const std::string good = league::GameStateBytes(2);
  ASSERT_TRUE(league::GameStateValid(2, good));
  EXPECT_FALSE(league::GameStateValid(3, good)) << "another game's record";
  // Record, flag 0 and points: the shape of an empty state, but the record still has a player
  // seated.
  std::string noFile = good.substr(0, 226) + std::string(1, '\0') + good.substr(good.size() - 2);
  EXPECT_FALSE(league::GameStateValid(2, noFile)) << "a seated game without its file";
  EXPECT_TRUE(league::GameStateValid(7, league::EmptyGameStateBytes(7)));
  std::string shortFile = good;
  // Byte 300 lies inside the game file, which starts at 227, so the file is one byte short while
  // its flag still says it is there.
  shortFile.erase(300, 1);
  EXPECT_FALSE(league::GameStateValid(2, shortFile)) << "a game file of another length";
  std::string flag = good;
  // The flag at 226 is 0 or 1 and nothing else.
  flag[226] = '\2';
  EXPECT_FALSE(league::GameStateValid(2, flag));
  std::string fileWithoutGame = league::EmptyGameStateBytes(7);
  // The opposite case: the flag says there is no file, yet a byte stands where one would begin.
  fileWithoutGame.insert(227, "x");
  EXPECT_FALSE(league::GameStateValid(7, fileWithoutGame));
  EXPECT_FALSE(league::GameStateValid(2, good.substr(0, 100)));
}

}  // namespace
