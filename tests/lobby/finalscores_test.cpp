// The end of a game: racks settled against the scores, the winner's line in "Winners.Blt",
// the sysop's F, the W screen and the two exit bulletin files.
#include "lobby/finalscores.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/doorfiles.h"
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
    store::CurrentGame.PlayerCount = static_cast<int16_t>(racks.size());
    for (std::size_t i = 0; i < racks.size(); ++i) {
      store::GamePlayer& player = store::CurrentGame.Players[i + 1];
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
  struct Case { std::vector<std::string> racks; int out; std::vector<int> before, after; };
  const Case cases[] = {
      // seat 1 went out; the other holds Q and E: 10 + 1 = 11 change hands
      {{"", "QE"}, 1, {100, 90}, {111, 79}},
      // seat 2 went out while seat 3 holds only blanks: seat 3 neither gains nor loses
      {{"D", "", "??"}, 2, {10, 10, 10}, {8, 12, 10}},
      // nobody out: each loses what the rack holds (blanks count 0), nobody gains
      {{"AB", "Z", "??K"}, lobby::NobodyOut, {50, 40, 30}, {46, 30, 25}},
      // nobody out, though two racks are worth nothing
      {{"??", "D", ""}, lobby::NobodyOut, {10, 10, 10}, {10, 8, 10}},
      // scores may go below zero
      {{"QZX", ""}, 2, {5, 0}, {-23, 28}},
      // empty slots between tiles are skipped
      {{"J.....A", "E"}, lobby::NobodyOut, {0, 0}, {-9, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.racks[0] + "/" + c.racks[1] + " out " + std::to_string(c.out));
    SetPlayers(c.racks, c.before);
    session::DoorSession.GamesChanged = false;
    lobby::ApplyFinalScores(c.out);
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(store::CurrentGame.Players[i + 1].Score, c.after[i]);
    EXPECT_TRUE(store::GameCompleted);
    EXPECT_TRUE(session::DoorSession.GamesChanged);
    EXPECT_EQ(store::CurrentGame.Players[1].Rack[1], c.racks[0].empty() || c.racks[0][0] == '.' ? "" : c.racks[0].substr(0, 1));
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
    store::CurrentGame.PlayerCount = static_cast<int16_t>(c.names.size());
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      store::CurrentGame.Players[i + 1].Name = c.names[i];
      store::CurrentGame.Players[i + 1].Score = static_cast<int16_t>(c.scores[i]);
    }
    lobby::RecordHighScorer();
    expected += c.line;
    EXPECT_EQ(ReadBytes("Winners.Blt"), expected);  // created once with its heading, then appended
  }
}

TEST_F(FinalScoresTest, TheWinnerOfA25CharacterNameGetsSixBlanks) {
  Seat(1, {"Abcdefghijk Lmnopqrstuvwx"});
  store::CurrentGame.Players[1].Score = 99;
  lobby::RecordHighScorer();
  EXPECT_EQ(ReadBytes("Winners.Blt"),
            Heading() + "Abcdefghijk Lmnopqrstuvwx" + std::string(6, ' ') + "99\r\n");
}

TEST_F(FinalScoresTest, SysopFinishesAGameOnlyOnce) {
  Seat(2, {"Ann Lee", "Bo Chan"});
  store::GameIndex[2].Started = true;
  store::CurrentGame.Players[1].Score = 30;
  store::CurrentGame.Players[1].Rack[1] = "Q";
  store::CurrentGame.Bag.erase(store::CurrentGame.Bag.find('Q'), 1);  // the tile came from the bag
  store::CurrentGame.Players[2].Score = 25;
  store::SaveGame(2);

  platform::testing::QueueKeys("2Yx");
  lobby::SysopFinalScore();
  EXPECT_EQ(ConsoleScreen().Line(22),
            "Game #2 has been Finished! Bo Chan won with 25 points.  Press Any Key...");
  EXPECT_EQ(ReadBytes("Winners.Blt"), Heading() + "Bo Chan" + std::string(24, ' ') + "25\r\n");
  EXPECT_TRUE(store::GameIndex[2].Completed);
  EXPECT_EQ(ReadBytes("Lexigam.Ndx")[226 + 225], '\x01');

  // Finished already: no question, nothing appended, and the sysop is told why.
  platform::testing::TakeConsoleOutput();
  platform::testing::QueueKeys("2Y");
  lobby::SysopFinalScore();
  EXPECT_EQ(ReadBytes("Winners.Blt"), Heading() + "Bo Chan" + std::string(24, ' ') + "25\r\n");
  const support::Terminal screen = ConsoleScreen();
  EXPECT_FALSE(screen.Shows("Are you Sure?"));
  EXPECT_EQ(screen.Line(22), "Game #2 is already Completed!  Press Any Key...");

  platform::testing::QueueKeys("q");
  lobby::SysopFinalScore();
  EXPECT_FALSE(store::GameIndex[3].Completed);
}

// F ends a game for good, so it asks first as K does; only Y finishes the game.
TEST_F(FinalScoresTest, SysopFinalScoreAsksBeforeItFinishesTheGame) {
  Seat(4, {"Ann Lee", "Bo Chan"});
  store::GameIndex[4].Started = true;
  store::GameIndex[4].CurrentPlayer = "Ann Lee";
  store::CurrentGame.Players[1].Score = 12;
  store::CurrentGame.Players[1].Rack[1] = "Z";
  store::CurrentGame.Bag.erase(store::CurrentGame.Bag.find('Z'), 1);  // the tile came from the bag
  store::SaveGame(4);
  const std::string index = ReadBytes("Lexigam.Ndx");
  const std::string game = ReadBytes("GameFil.4");

  struct Case { bool graphics; std::string keys; };
  // Keys other than Y and N are no answer; N changes nothing.
  for (Case c : {Case{false, "4N"}, {true, "4n"}, {false, "4xqN"}}) {
    SCOPED_TRACE(c.keys);
    session::DoorSession.AnsiGraphics = c.graphics;
    platform::testing::TakeConsoleOutput();
    platform::testing::QueueKeys(c.keys);
    lobby::SysopFinalScore();
    const std::string out = platform::testing::TakeConsoleOutput();
    const std::string question = c.graphics
        ? "\x1b[1m\x1b[31mFinish Game # \x1b[33m4\x1b[1m\x1b[31m  Are you Sure? [Y/N] "
        : "Finish Game # 4  Are you Sure? [Y/N] ";
    EXPECT_NE(out.find("\x1b[22;1H\x1b[K" + question), std::string::npos);
    EXPECT_EQ(ReadBytes("Lexigam.Ndx"), index);
    EXPECT_EQ(ReadBytes("GameFil.4"), game);
    EXPECT_FALSE(support::Exists("Winners.Blt"));
    EXPECT_FALSE(session::DoorSession.GamesChanged);
    EXPECT_FALSE(store::GameIndex[4].Completed);
    EXPECT_FALSE(platform::DoorFilesLocked());
  }

  platform::testing::QueueKeys("4yx");
  lobby::SysopFinalScore();
  // The question gives way to what F did.
  EXPECT_EQ(ConsoleScreen().Line(22),
            "Game #4 has been Finished! Ann Lee won with 2 points.  Press Any Key...");
  EXPECT_EQ(ReadBytes("Winners.Blt"), Heading() + "Ann Lee" + std::string(24, ' ') + "2\r\n");
  EXPECT_EQ(ReadBytes("Lexigam.Ndx")[3 * 226 + 225], '\x01');
  EXPECT_TRUE(session::DoorSession.GamesChanged);
}

// While the sysop answered, another line finished the game (its last rival conceded): F
// finishes nothing more and says so.
TEST_F(FinalScoresTest, SysopFinalScoreOnAGameFinishedMeanwhileSaysSo) {
  Seat(5, {"Ann Lee", "Bo Chan"});
  store::GameIndex[5].Started = true;
  store::SaveGame(5);
  store::GameCompleted = true;
  store::GameIndex[5].Completed = true;
  store::SaveGame(5);
  const std::string finished = ReadBytes("GameFil.5");
  const std::string finishedIndex = ReadBytes("Lexigam.Ndx");
  store::GameCompleted = false;
  store::GameIndex[5].Completed = false;
  store::SaveGame(5);
  platform::testing::QueueKeys("5");
  platform::testing::AtNextQueuedKey([&] {
    WriteBytes("GameFil.5", finished);
    WriteBytes("Lexigam.Ndx", finishedIndex);
  });
  platform::testing::QueueKeys("Yx");
  lobby::SysopFinalScore();
  EXPECT_EQ(ConsoleScreen().Line(22), "Game #5 is already Completed!  Press Any Key...");
  EXPECT_FALSE(support::Exists("Winners.Blt"));
  EXPECT_EQ(ReadBytes("GameFil.5"), finished);
  EXPECT_FALSE(session::DoorSession.GamesChanged);
}

// A slot nobody has joined holds no game: F writes nothing there, not even a game file.
TEST_F(FinalScoresTest, SysopFinalScoreOnAnEmptySlotWritesNothing) {
  store::SaveGameIndex();
  const std::string index = ReadBytes("Lexigam.Ndx");
  platform::testing::QueueKeys("7x");
  lobby::SysopFinalScore();
  const support::Terminal screen = ConsoleScreen();
  EXPECT_FALSE(screen.Shows("Are you Sure?"));  // nothing to finish, nothing to ask
  EXPECT_EQ(screen.Line(22),
            "Nobody has joined Game #7: there is nothing to Finish!  Press Any Key...");
  EXPECT_FALSE(support::Exists("Winners.Blt"));
  EXPECT_FALSE(support::Exists("GameFil.7"));
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), index);
  EXPECT_FALSE(store::GameIndex[7].Completed);
  EXPECT_FALSE(session::DoorSession.GamesChanged);
}

// F on a game that is still waiting for players ends it, but nobody won it; once ended, it
// is no longer offered to callers looking for a game.
TEST_F(FinalScoresTest, AGameFinishedBeforeItsStartHasNoWinner) {
  Seat(6, {"Ann Lee", "Bo Chan"}, {true, false});
  store::SaveGame(6);
  platform::testing::QueueKeys("6Yx");
  lobby::SysopFinalScore();
  EXPECT_EQ(ConsoleScreen().Line(22),
            "Game #6 has been Finished! It never started: nobody won it.  Press Any Key...");
  EXPECT_FALSE(support::Exists("Winners.Blt"));
  EXPECT_EQ(ReadBytes("Lexigam.Ndx")[5 * 226 + 225], '\x01');
  EXPECT_EQ(ReadBytes("Lexigam.Ndx")[5 * 226 + 216], '\x00');

  platform::testing::TakeConsoleOutput();
  platform::testing::QueueKeys("x");
  lobby::ShowYourStatus();
  const support::Terminal screen = ConsoleScreen();
  EXPECT_EQ(screen.Line(8), "You are a player in Game 6 Completed!");
  EXPECT_EQ(screen.Line(14), "Games needing another player:");
  EXPECT_EQ(screen.Line(16), "1 2 3 4 5 7 8 9");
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

TEST_F(BulletinTest, AFullDiskLeavesBothOldBulletinsWhole) {
  // The colour bulletin meets the full disk: neither file changes. A file size limit in a
  // child process stands in for the full disk.
  WriteBytes("lexi.ans", "old colour");
  WriteBytes("lexi.asc", "old plain");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {300, 300};  // the colour bulletin is longer, the plain one shorter
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      lobby::WriteDoorBulletin();
    } catch (const platform::testing::HaltException& e) {
      _exit(e.Code);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), platform::ErrDiskWrite);
  EXPECT_EQ(ReadBytes("lexi.ans"), "old colour");
  EXPECT_EQ(ReadBytes("lexi.asc"), "old plain");
  int names = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename();
    EXPECT_NE(name[0], '.') << name;  // no temporary file left
    ++names;
  }
  EXPECT_GT(names, 0);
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
