// Menu command J: a seat in a game that has not started, and the caller's vote on its start.
#include "lobby/joinvote.h"

#include "lobby/dialogue.h"
#include "lobby/freshfiles.h"
#include "lobby/listings.h"
#include "lobby/startgame.h"
#include "session/config.h"
#include "session/console.h"
#include "session/session.h"
#include "store/commit.h"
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

// The first empty player entry of the loaded game, 0 when there is none.
int FreeGameSeat() {
  for (int i = 1; i <= store::MaxPlayers; ++i) {
    if (store::CurrentGame.Players[i].Name.empty()) return i;
  }
  return 0;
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

constexpr const char* MaximumText =
    "You are already involved in the Maximum Number of games per player!";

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

// Why the caller cannot sit in the selected game as it is in memory, or nullptr when seat (in
// the index) and entry (in the game file) are free for the caller.
const char* JoinRefusal(const std::string& name, int& seat, int& entry) {
  const store::GameIndexRecord& game = store::GameIndex[store::SelectedGame];
  // A game finished before it started (a concession, the sysop's final score) is over: it
  // takes no new players until the sysop kills it and frees the slot.
  if (game.Started || game.Completed) return "This game is already underway!";
  seat = 0;
  for (int p = 1; p <= store::MaxPlayers && seat == 0; ++p) {
    if (game.PlayerNames[p].empty()) {
      seat = p;
    } else if (game.PlayerNames[p] == name) {
      return "You already are playing in this game!";
    }
  }
  // The count of the caller's games was taken at the Y screen; the same caller on another
  // line may have joined games since, and the limit holds for the games in the files now.
  if (!name.empty() && GamesSeatedIn(name) >= session::DoorConfig.MaxGamesPerPlayer)
    return MaximumText;
  // The index and the game file are kept in step; a game file without a free entry for
  // a free index seat is treated as full rather than seating the caller in one only.
  entry = FreeGameSeat();
  if (seat == 0 || entry == 0) return "There is no more room in this Game!";
  return nullptr;
}

void Seat(const std::string& name, int seat, int entry) {
  store::GameIndex[store::SelectedGame].PlayerNames[seat] = name;
  store::CurrentGame.Players[entry].Name = name;
  ++store::CurrentGame.PlayerCount;
}

// The caller's seat in the game's index record as it is in memory, 0 when there is none.
int SeatOf(const std::string& name) {
  const store::GameIndexRecord& game = store::GameIndex[store::SelectedGame];
  for (int p = 1; p <= store::MaxPlayers; ++p) {
    if (!name.empty() && game.PlayerNames[p] == name) return p;
  }
  return 0;
}

// The vote of the seated caller, recorded in the game as it is now (another line may have
// joined, started or left it while the caller voted), and the start it allows.
void RecordVote(const std::string& name, bool vote) {
  if (!LockForChange(store::SelectedGame)) return;
  store::GameIndexRecord& game = store::GameIndex[store::SelectedGame];
  const int seat = SeatOf(name);
  bool starts = false;
  if (seat != 0 && !game.Started && !game.Completed) {
    if (game.VoteStart[seat] != vote) {
      game.VoteStart[seat] = vote;
      store::SaveGameIndex();
    }
    starts = VotesAllowStart(store::SelectedGame) && BeginGame(store::SelectedGame);
  }
  store::CommitDoorFiles();
  EndChange();
  if (starts) ShowGameStart();
}

// The join of game digit, once asked for; returns on every refusal. The seat is saved (with a
// vote to wait) before the caller is told of it, so that nothing the caller reads after
// "Your name has been added" takes it back; the vote is recorded once it is given.
void JoinSelectedGame(char digit) {
  store::SelectedGame = static_cast<int16_t>(digit - '0');
  const std::string& name = session::DoorSession.UserName;
  if (!LockForChange(store::SelectedGame)) return;
  int seat = 0, entry = 0;
  if (const char* refusal = JoinRefusal(name, seat, entry)) {
    store::CommitDoorFiles();
    EndChange();
    Refuse(refusal);
    return;
  }
  Seat(name, seat, entry);
  ++MyGameCount;
  store::GameIndex[store::SelectedGame].VoteStart[seat] = false;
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
    OutLine(MaximumText);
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
