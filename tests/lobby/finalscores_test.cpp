// The end of a game: racks settled against the scores, the winner's line in "Winners.Blt",
// the sysop's F, the W screen and the two exit bulletin files.
#include "lobby/finalscores.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dos.h"
#include "platform/testing.h"
#include "tests/lobby/lobbyfixture.h"

namespace {

using lobbyfixture::LobbyTest;
using support::ConsoleScreen;
using support::ReadBytes;
using support::WriteBytes;

class FinalScoresTest : public LobbyTest {
 protected:
  static void SetPlayers(const std::vector<std::string>& racks, const std::vector<int>& scores) {
    store::NewGameState();
    store::PlayerCount = static_cast<int16_t>(racks.size());
    for (std::size_t i = 0; i < racks.size(); ++i) {
      store::GamePlayer& player = store::Players[i + 1];
      player.Name = std::string("Player ") + static_cast<char>('A' + i);
      player.Score = static_cast<int16_t>(scores[i]);
      for (std::size_t s = 0; s < racks[i].size(); ++s) {
        player.Rack[s + 1] = racks[i][s] == '.' ? "" : racks[i].substr(s, 1);
      }
    }
  }

  static std::string Heading() {
    return "Lexicade High Scorers\r\n\r\nThe Test Board\r\n\r\n"
           "Name               Winning Score\r\n--------------------------------\r\n";
  }
};

TEST_F(FinalScoresTest, RacksAreSettledAgainstTheScores) {
  struct Case { std::vector<std::string> racks; std::vector<int> before, after; };
  const Case cases[] = {
      // the mover went out; the other holds Q and E
      {{"", "QE"}, {100, 90}, {111, 79}},
      // nobody out: each loses what the rack holds, nobody gains
      {{"AB", "Z", "??K"}, {50, 40, 30}, {46, 30, 25}},
      // a rack of blanks only counts as out; of two out, the later seat gains all
      {{"??", "D", "."}, {10, 10, 10}, {10, 8, 12}},
      // scores may go below zero
      {{"QZX", ""}, {5, 0}, {-23, 28}},
      // empty slots between tiles are skipped
      {{"J.....A", "E"}, {0, 0}, {-9, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.racks[0] + "/" + c.racks[1]);
    SetPlayers(c.racks, c.before);
    session::DoorSession.GamesChanged = false;
    lobby::ApplyFinalScores();
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(store::Players[i + 1].Score, c.after[i]);
    EXPECT_TRUE(store::GameCompleted);
    EXPECT_TRUE(session::DoorSession.GamesChanged);
    EXPECT_EQ(store::Players[1].Rack[1], c.racks[0].empty() || c.racks[0][0] == '.' ? "" : c.racks[0].substr(0, 1));
  }
}

TEST_F(FinalScoresTest, TheWinnersLineHasItsScoreInColumn32) {
  struct Case { std::vector<std::string> names; std::vector<int> scores; std::string line; };
  const Case cases[] = {
      {{"Ann Lee", "Bo Chan"}, {120, 150}, "Bo Chan" + std::string(24, ' ') + "150\r\n"},
      {{"Ann Lee", "Bo Chan"}, {150, 150}, "Ann Lee" + std::string(24, ' ') + "150\r\n"},  // a tie: earlier seat
      {{"Ann Lee", "Bo Chan", "Cy"}, {-14, -20, -15}, "Ann Lee" + std::string(24, ' ') + "-14\r\n"},
      {{"Ann Lee", "Bo Chan", "Cy"}, {-14, -20, -3}, "Cy" + std::string(29, ' ') + "-3\r\n"},
  };
  std::string expected = Heading();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    store::NewGameState();
    store::PlayerCount = static_cast<int16_t>(c.names.size());
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      store::Players[i + 1].Name = c.names[i];
      store::Players[i + 1].Score = static_cast<int16_t>(c.scores[i]);
    }
    lobby::RecordHighScorer();
    expected += c.line;
    EXPECT_EQ(ReadBytes("Winners.Blt"), expected);  // created once with its heading, then appended
  }
}

TEST_F(FinalScoresTest, TheWinnerOfA25CharacterNameGetsSixBlanks) {
  Seat(1, {"Abcdefghijk Lmnopqrstuvwx"});
  store::Players[1].Score = 99;
  lobby::RecordHighScorer();
  EXPECT_EQ(ReadBytes("Winners.Blt"),
            Heading() + "Abcdefghijk Lmnopqrstuvwx" + std::string(6, ' ') + "99\r\n");
}

TEST_F(FinalScoresTest, SysopFinishesAGameOnlyOnce) {
  Seat(2, {"Ann Lee", "Bo Chan"});
  store::Players[1].Score = 30;
  store::Players[1].Rack[1] = "Q";
  store::Players[2].Score = 25;
  store::SaveGame(2);

  platform::testing::QueueKeys("2");
  lobby::SysopFinalScore();
  EXPECT_EQ(ReadBytes("Winners.Blt"), Heading() + "Bo Chan" + std::string(24, ' ') + "35\r\n");
  EXPECT_TRUE(store::GameIndex[2].Completed);
  EXPECT_EQ(ReadBytes("Lexigam.Ndx")[226 + 225], '\x01');

  platform::testing::QueueKeys("2");
  lobby::SysopFinalScore();
  EXPECT_EQ(ReadBytes("Winners.Blt"), Heading() + "Bo Chan" + std::string(24, ' ') + "35\r\n");

  platform::testing::QueueKeys("q");
  lobby::SysopFinalScore();
  EXPECT_FALSE(store::GameIndex[3].Completed);
}

TEST_F(FinalScoresTest, SysopFinishesASlotNobodyJoined) {
  platform::testing::QueueKeys("7");
  lobby::SysopFinalScore();
  EXPECT_EQ(ReadBytes("Winners.Blt"), Heading() + std::string(31, ' ') + "0\r\n");
  EXPECT_TRUE(store::GameIndex[7].Completed);
  EXPECT_FALSE(store::GameIndex[7].Started);
}

TEST_F(FinalScoresTest, WinnersScreen) {
  platform::testing::QueueKeys("x");
  lobby::ShowWinners();
  support::Terminal screen = ConsoleScreen();
  EXPECT_EQ(screen.Line(1), "There are no scores available at this time!");
  EXPECT_EQ(screen.Line(3), "Press Any Key...");

  WriteBytes("Winners.Blt", Heading() + "Bo Chan" + std::string(24, ' ') + "35\r\n");
  platform::testing::QueueKeys("x");
  lobby::ShowWinners();
  screen = ConsoleScreen();
  EXPECT_EQ(screen.Line(1), "Lexicade High Scorers");
  EXPECT_EQ(screen.Line(3), "The Test Board");
  EXPECT_EQ(screen.Line(7), "Bo Chan                        35");
}

class BulletinTest : public FinalScoresTest {
 protected:
  void SetUp() override {
    FinalScoresTest::SetUp();
    session::DoorConfig.AnsiBulletinPath = "lexi.ans";
    session::DoorConfig.AsciiBulletinPath = "lexi.asc";
    store::GameIndex[1].Started = true;
    store::GameIndex[1].CurrentPlayer = "Ann Lee";
    store::GameIndex[2].Started = true;
    store::GameIndex[2].Completed = true;
    store::GameIndex[2].CurrentPlayer = "Di Eve";
    store::GameIndex[3].Started = true;
    store::GameIndex[3].CurrentPlayer = "Bo Chan";
    store::SaveGameIndex();  // the bulletin tells of the index on disk
  }

  static std::string Rows() {
    std::string rows = "  1              Ann Lee\r\n"
                       "  2              Completed!\r\n"
                       "  3              Bo Chan\r\n";
    for (char g = '4'; g <= '9'; ++g) rows += std::string("  ") + g + std::string(14, ' ') + "\r\n";
    return rows;
  }
};

TEST_F(BulletinTest, PlainBulletinRows) {
  lobby::WriteDoorBulletin();
  EXPECT_EQ(ReadBytes("lexi.asc"), "\r\nLexicade Door Bulletin!\r\n\r\nGame Number     Current Player\r\n" +
                                       std::string(36, '-') + "\r\n" + Rows() + "\r\n");
}

TEST_F(BulletinTest, ColourBulletinLines) {
  WriteBytes("lexi.ans", std::string(5000, 'x'));  // earlier content is replaced
  lobby::WriteDoorBulletin();
  EXPECT_EQ(ReadBytes("lexi.ans"),
            "\x1b[0m\x1b[1m\x1b[33m\r\n\x1b[1m\x1b[36mLexicade Door Bulletin!\r\n\r\n"
            "\x1b[1m\x1b[32mGame Number     Current Player\r\n" + std::string(36, '-') + "\r\n" +
                "\x1b[0m\x1b[1m\x1b[33m" + Rows() + "\r\n");
}

TEST_F(BulletinTest, APathInAMissingDirectoryIsARunTimeError) {
  session::DoorConfig.AsciiBulletinPath = "no-such-dir/lexi.asc";
  try {
    lobby::WriteDoorBulletin();
    FAIL() << "no run-time error";
  } catch (const platform::testing::HaltException& e) {
    EXPECT_EQ(e.Code, platform::ErrPathNotFound);
    EXPECT_NE(e.ErrorAddress, 0u);
  }
  EXPECT_FALSE(support::Exists("no-such-dir"));
}

}  // namespace
