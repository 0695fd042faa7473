// Menu command J: a seat in a game that has not started, and the caller's vote on its start.
#include "lobby/joinvote.h"

#include "lobby/dialogue.h"
#include "lobby/freshfiles.h"
#include "lobby/gamechanges.h"
#include "lobby/listings.h"
#include "lobby/startgame.h"
#include "session/config.h"
#include "session/console.h"
#include "session/session.h"
#include "store/commit.h"
#include "store/gamechange.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace lobby {

namespace {

const std::string Reset = session::ColourReset;

void Refuse(const std::string& message) {
  At(22, 1);
  ClearLine();
  Colour(Red);
  OutLine(message);
  RefusalPause();
}

void ShowVoteScreen(char digit) {
  const bool graphics = session::DoorSession.AnsiGraphics;
  const store::GameIndexRecord& game = store::GameIndex[store::SelectedGame];
  Out(Reset);
  Clear();
  OutLine(std::string("Your name has been added to Game: ") + digit);
  OutLine(graphics ? Cyan : " ");
  OutLine("Current Players:");
  OutLine(std::string(49, '-'));
  Out(Reset);
  for (int p = 1; p <= store::CurrentGame.PlayerCount - 1; ++p) {
    Colour(Green);
    Out(game.PlayerNames[p]);
    Colour(Cyan);
    OutLine(game.VoteStart[p] ? "   Who votes to start the game ASAP!"
                              : "   Who votes to wait for more players!");
  }
  OutLine(graphics ? Reset : " ");
  OutLine(" ");
  OutLine("You may now place your Vote to:");
  OutLine(graphics ? Cyan : " ");
  if (graphics) {
    OutLine(std::string("(") + Green + "Y" + Cyan + ") Start the Game ASAP  OR");
    OutLine(std::string("(") + Green + "N" + Cyan + ") Wait until more Players have joined");
    OutLine(Reset);
  } else {
    OutLine("(Y) Start the Game ASAP  OR");
    OutLine("(N) Wait until more Players have joined");
    OutLine(" ");
  }
  Out("Your Vote [Y/N]? ");
}

// The games the name is seated in, completed ones included, as the index in memory has them.
int GamesSeatedIn(const std::string& name) {
  int count = 0;
  for (int g = 1; g <= store::GameCount; ++g) {
    for (int p = 1; p <= store::MaxPlayers; ++p) {
      if (store::GameIndex[g].PlayerNames[p] == name) {
        ++count;
        break;
      }
    }
  }
  return count;
}

// The vote of the seated caller, recorded in the game as it is now (another line may have
// joined, started or left it while the caller voted), and the start it allows. A vote the
// game no longer takes is dropped without a word: the caller was told of the seat already.
void RecordVote(const std::string& name, bool vote) {
  if (!LockForChange(store::SelectedGame)) return;
  const StartChangeRecord voted = VoteChange(store::HeldGame(store::SelectedGame), name, vote);
  if (!voted.Change.Refused()) {
    store::HoldGame(voted.Change.Game);
    if (voted.VoteChanged) store::SaveGameIndex();
    if (voted.Started) {
      KeepPickedTiles(voted);
      store::SaveGame(store::SelectedGame);
      session::DoorSession.GamesChanged = true;
    }
  }
  store::CommitDoorFiles();
  EndChange();
  if (voted.Started) ShowGameStart();
}

// The join of game digit, once asked for; returns on every refusal. The seat is saved (with a
// vote to wait) before the caller is told of it, so that nothing the caller reads after
// "Your name has been added" takes it back; the vote is recorded once it is given.
void JoinSelectedGame(char digit) {
  store::SelectedGame = static_cast<int16_t>(digit - '0');
  const std::string& name = session::DoorSession.UserName;
  if (!LockForChange(store::SelectedGame)) return;
  const store::GameChange joined =
      JoinChange(store::HeldGame(store::SelectedGame), name, GamesSeatedIn(name));
  if (joined.Refused()) {
    store::CommitDoorFiles();
    EndChange();
    Refuse(joined.Refusal);
    return;
  }
  store::HoldGame(joined.Game);
  ++MyGameCount;
  store::SaveGame(store::SelectedGame);
  store::CommitDoorFiles();
  EndChange();
  ShowVoteScreen(digit);
  // A wait ended by a lost carrier or the time running out leaves the vote to wait.
  RecordVote(name, WaitForKey("YN") == 'Y');
}

}  // namespace

void JoinGame() {
  At(22, 1);
  ClearLine();
  Colour(BoldGreen);
  if (MyGameCount >= session::DoorConfig.MaxGamesPerPlayer) {
    OutLine(MaximumGamesText);
    RefusalPause();
    return;
  }
  Out("What game # would you like to join? [Q to Quit] ");
  uint8_t key = WaitForKey("123456789Q");
  if (key == 0) return;
  if (key != 'Q') JoinSelectedGame(static_cast<char>(key));
  Out(Reset);
}

}  // namespace lobby
