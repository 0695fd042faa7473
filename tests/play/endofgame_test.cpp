// The end of a game through each of its ways as the door runs them: the play that empties
// bag and rack and a concession (both on the game screen), and the sysop's F;
// the scores each leaves in the saved game file and the winner's line in "Winners.Blt".
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lobby/finalscores.h"
#include "lobby/leaving.h"
#include "play/turn.h"
#include "playfixture.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace {

using playfixture::PlayTest;

enum class Ending { PlayOut, SysopFinal, Concession };

struct SeatedPlayer {
  std::string name;
  int score;
  std::string rack;
};

struct Case {
  const char* what;
  std::vector<SeatedPlayer> seats;
  Ending how;
  int by;  // the seat that plays out or concedes
  std::vector<std::pair<std::string, int>> after;  // seats and scores in the saved game
  std::string winner;  // the line added to "Winners.Blt"; empty when none is
};

class EndOfGameTest : public PlayTest {
 protected:
  // Game 1 started with the players in order of play, the bag empty, saved to disk.
  void Seat(const std::vector<SeatedPlayer>& seats, int mover) {
    store::GameIndexRecord& game = store::GameIndex[1];
    for (int p = 1; p <= store::MaxPlayers; ++p) {
      const bool seated = p <= static_cast<int>(seats.size());
      game.PlayerNames[p] = seated ? seats[p - 1].name : "";
      game.VoteStart[p] = seated;
      store::CurrentGame.Players[p] = store::GamePlayer{};
      if (!seated) continue;
      store::CurrentGame.Players[p].Name = seats[p - 1].name;
      store::CurrentGame.Players[p].Score = static_cast<int16_t>(seats[p - 1].score);
      Rack(p, seats[p - 1].rack);
    }
    store::CurrentGame.PlayerCount = static_cast<int16_t>(seats.size());
    store::CurrentGame.Bag.clear();
    game.CurrentPlayer = seats[mover - 1].name;
    session::DoorSession.UserName = seats[mover - 1].name;
    store::PlayerPosition = static_cast<int16_t>(mover);
    Save();
  }

  static void End(Ending how) {
    switch (how) {
      case Ending::PlayOut:
        // On the game screen, CAT across from the centre: (3 + 1 + 1) x 2 = 10 points; Q
        // ends the turn, after the key that answers the end of the game.
        platform::testing::QueueKeys("1PC6A6T\rxQ");
        play::PlayYourHand();
        break;
      case Ending::SysopFinal:
        platform::testing::QueueKeys("1Yx");  // x answers F's report
        lobby::SysopFinalScore();
        break;
      case Ending::Concession:
        platform::testing::QueueKeys("1CYx");
        play::PlayYourHand();
        break;
    }
  }
};

std::string WinnerLine(const std::string& name, int score) {
  return name + std::string(31 - name.size(), ' ') + std::to_string(score) + "\r\n";
}

TEST_F(EndOfGameTest, TheRacksAreSettledForWhoWentOutOnly) {
  // Letter values: A 1, B 3, C 3, E 1, K 5, Q 10, T 1, X 8, Z 10, the blank ? 0.
  const Case cases[] = {
      {"two players, the mover goes out",
       {{"Ann Lee", 40, "CAT"}, {"Bob Ray", 50, "QE"}}, Ending::PlayOut, 1,
       // Ann 40 + 10 for CAT + Bob's 11; Bob 50 - 11
       {{"Ann Lee", 61}, {"Bob Ray", 39}}, WinnerLine("Ann Lee", 61)},
      {"three players, the mover goes out while another holds a blank",
       {{"Ann Lee", 0, "CAT"}, {"Bob Ray", 0, "?"}, {"Cy Dunn", 0, "QZ"}}, Ending::PlayOut, 1,
       // Ann 10 + Cy's 20; the blank costs Bob nothing and earns him nothing
       {{"Ann Lee", 30}, {"Bob Ray", 0}, {"Cy Dunn", -20}}, WinnerLine("Ann Lee", 30)},
      {"four players, the third goes out, the fourth holds two blanks",
       {{"Ann Lee", 20, "KE"}, {"Bob Ray", 30, "X"}, {"Cy Dunn", 25, "CAT"}, {"Di Eve", 15, "??"}},
       Ending::PlayOut, 3,
       // Cy 25 + 10 + Ann's 6 + Bob's 8; Ann 20 - 6, Bob 30 - 8, Di as she was
       {{"Ann Lee", 14}, {"Bob Ray", 22}, {"Cy Dunn", 49}, {"Di Eve", 15}},
       WinnerLine("Cy Dunn", 49)},
      {"the sysop's F with blanks on two racks",
       {{"Ann Lee", 30, "?AB"}, {"Bob Ray", 28, "?"}, {"Cy Dunn", 25, "Q"}}, Ending::SysopFinal, 1,
       // nobody went out: Ann 30 - 4, Bob 28 - 0, Cy 25 - 10, and nobody gains
       {{"Ann Lee", 26}, {"Bob Ray", 28}, {"Cy Dunn", 15}}, WinnerLine("Bob Ray", 28)},
      {"a concession that leaves one player",
       {{"Ann Lee", 50, "CAT"}, {"Bob Ray", 35, "E?Z"}}, Ending::Concession, 1,
       // Ann's seat and points leave the game; Bob loses his 1 + 0 + 10
       {{"Bob Ray", 24}}, WinnerLine("Bob Ray", 24)},
      {"a concession that leaves two players ends nothing",
       {{"Ann Lee", 10, "CAT"}, {"Bob Ray", 20, "Q"}, {"Cy Dunn", 30, "??"}}, Ending::Concession, 1,
       {{"Bob Ray", 20}, {"Cy Dunn", 30}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Seat(c.seats, c.by);
    End(c.how);

    store::NewGameState();
    store::LoadGame(1);
    std::vector<std::pair<std::string, int>> saved;
    for (int p = 1; p <= store::CurrentGame.PlayerCount; ++p) saved.emplace_back(store::CurrentGame.Players[p].Name, store::CurrentGame.Players[p].Score);
    EXPECT_EQ(saved, c.after);
    EXPECT_EQ(store::GameIndex[1].Completed, !c.winner.empty());
    if (c.winner.empty()) {
      EXPECT_FALSE(support::Exists("Winners.Blt"));
    } else {
      const std::string winners = support::ReadBytes("Winners.Blt");
      ASSERT_GE(winners.size(), c.winner.size());
      EXPECT_EQ(winners.substr(winners.size() - c.winner.size()), c.winner);
    }
  }
}

// The play that ends the game tells its mover who won, with the final scores on the board,
// as the game screen tells every other player who opens the game afterwards.
TEST_F(EndOfGameTest, TheLastMoverSeesTheEndOfTheGameAsTheOthersDo) {
  struct EndCase { const char* what; std::vector<SeatedPlayer> seats; std::string told; };
  const EndCase cases[] = {
      {"the mover wins", {{"Ann Lee", 40, "CAT"}, {"Bob Ray", 50, "QE"}},
       "This game has been completed! Ann Lee won with 61 points."},
      {"the other player wins", {{"Ann Lee", 0, "CAT"}, {"Bob Ray", 90, "E"}},
       "This game has been completed! Bob Ray won with 89 points."},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Seat(c.seats, 1);
    platform::testing::TakeConsoleOutput();
    platform::testing::QueueKeys("1PC6A6T\r");
    platform::testing::AtNextQueuedKey([&] {
      // Before the key: the end is on the mover's screen with the final scores.
      const support::Terminal screen = support::ConsoleScreen();
      EXPECT_EQ(screen.Line(22), c.told);
      EXPECT_EQ(screen.Line(23), "Press Any Key...");
    });
    platform::testing::QueueKeys("xQ");
    play::PlayYourHand();

    session::DoorSession.UserName = "Bob Ray";
    platform::testing::QueueKeys("1x");
    play::PlayYourHand();
    EXPECT_EQ(support::ConsoleScreen().Line(22), c.told);
  }
}

}  // namespace
