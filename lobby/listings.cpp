// The read-only lobby screens: Y (the caller's games and the open ones), L and S.
#include "lobby/listings.h"

#include "league/membership.h"
#include "lobby/dialogue.h"
#include "lobby/freshfiles.h"
#include "session/console.h"
#include "session/session.h"
#include "store/commit.h"
#include "store/gameindex.h"

namespace lobby {

uint8_t MyGameCount = 0;

namespace {

const std::string Reset = session::ColourReset;

// The column of seat p's name in the list of games: 3, 23, 42 and 61.
int NameColumn(int p) { return p == 1 ? 3 : 19 * (p - 1) + 4; }

}  // namespace

void ResetListings() { MyGameCount = 0; }

void ShowYourStatus() {
  // The first read of every call: under the exclusive lock, so that what a door that died
  // left half done is completed before anyone reads on.
  if (!LockForChange()) return;
  store::CommitDoorFiles();
  EndChange();
  Clear();
  Colour(BoldCyan);
  OutLine("Games you are involved in:");
  OutLine(" ");
  ListMyGames(session::DoorSession.UserName);
  OutLine(" ");
  Colour(Cyan);
  OutLine("Games needing another player:");
  OutLine(" ");
  ListOpenGames();
  OutLine(Reset);
  Pause();
}

void ListMyGames(const std::string& name) {
  MyGameCount = 0;
  bool none = true;
  for (int g = 1; g <= store::GameCount; ++g) {
    const store::GameIndexRecord& game = store::GameIndex[g];
    for (int p = 1; p <= store::MaxPlayers; ++p) {
      // An empty name would match every free seat; no caller is seated under it.
      if (name.empty() || game.PlayerNames[p] != name) continue;
      none = false;
      ++MyGameCount;
      Colour(BoldGreen);
      Out("You are a player in Game ");
      Colour(Cyan);
      Out(game.GameNumber + " ");
      if (game.Completed) {
        Colour(BoldGreen);
        Out("Completed!");
      } else if (game.CurrentPlayer == name) {
        Colour(BoldGreen);
        Out("and it is YOUR Turn!");
      }
      if (league::ChangeWaiting(g)) Out(" (sent to the league's host)");
    }
    OutLine(" ");  // one line per game, so the listing always takes nine lines
  }
  if (none) OutLine("None");
  OutLine(Reset);
}

void ListOpenGames() {
  Colour(BoldGreen);
  // An empty slot is open for players; a game finished before it ever started is not, since
  // J refuses it until the sysop kills it and frees the slot.
  for (int g = 1; g <= store::GameCount; ++g) {
    const store::GameIndexRecord& game = store::GameIndex[g];
    if (!game.Started && !game.Completed) Out(game.GameNumber + " ");
  }
  OutLine(Reset);
}

void ListGames() {
  if (!ReadFreshFiles()) return;
  Clear();
  Colour(Cyan);
  OutLine("Current Lexicade Games and Players:");
  OutLine(" ");
  Colour(Green);
  OutLine("Number  Players Names (In Order of Play)");
  OutLine(std::string(78, '-'));
  Colour(Cyan);
  for (int g = 1; g <= store::GameCount; ++g) {
    const store::GameIndexRecord& game = store::GameIndex[g];
    At(g + 5, 1);
    Colour(Reset);
    Out(game.GameNumber);
    if (GameDamaged(g)) {
      At(g + 5, 3);
      Colour(Red);
      Out("This Game cannot be opened; the sysop has been told.");
    } else if (game.Completed) {
      At(g + 5, 3);
      Colour(Green);
      Out("This Game is Completed!");
    } else {
      Colour(Cyan);
      // The cursor goes only where a name follows: an empty seat shows nothing. A name that
      // ran past the right edge had the cursor brought back to its row, since the lines after
      // the list count from there.
      std::size_t end = 0;  // the column after the last name
      for (int p = 1; p <= store::MaxPlayers; ++p) {
        if (game.PlayerNames[p].empty()) continue;
        At(g + 5, NameColumn(p));
        Out(game.PlayerNames[p]);
        end = NameColumn(p) + game.PlayerNames[p].size();
      }
      if (end > 81) At(g + 5, 80);
    }
  }
  OutLine("");
  OutLine("");
  Pause();
}

void ShowGameStatus() {
  At(22, 1);
  ClearLine();
  Out("What game # [1..9] Q to Quit? ");
  uint8_t key = WaitForKey("123456789Q");
  if (key == 0 || key == 'Q') return;
  if (!ReadFreshFiles()) return;
  store::SelectedGame = static_cast<int16_t>(key - '0');
  const store::GameIndexRecord& game = store::GameIndex[store::SelectedGame];

  Clear();
  Colour(BoldGreen);
  OutLine(std::string("Status of Game: ") + static_cast<char>(key) +
          (league::ChangeWaiting(store::SelectedGame) ? "  (a change sent to the league's host)" : ""));
  OutLine(session::DoorSession.AnsiGraphics ? Cyan : " ");

  if (GameDamaged(store::SelectedGame)) {
    Colour(Red);
    OutLine(DamagedGameText(store::SelectedGame));
    Out(Reset);
    OutLine(" ");
    Pause();
    return;
  }
  if (game.Completed) {
    Out(Reset);
    OutLine("This Game has been Completed!");
    OutLine(" ");
    Pause();
    return;
  }
  if (game.Started) {
    OutLine("Game is in Progress!");
    OutLine(" ");
    Colour(Reset);
    Out("Current Player:  ");
    Colour(Green);
    OutLine(game.CurrentPlayer);
    OutLine(" ");
    Colour(Cyan);
    OutLine("Players in Game:        Last Date  Played:");
    OutLine(std::string(42, '-'));
    Colour(Reset);
    for (int p = 1; p <= store::MaxPlayers; ++p) {
      if (game.PlayerNames[p].empty()) continue;
      Out(game.PlayerNames[p]);
      At(p + 8, 25);
      OutLine(game.LastPlayed[p]);
    }
  } else {
    OutLine("Current Players:");
    OutLine(std::string(57, '-'));
    for (int p = 1; p <= store::MaxPlayers; ++p) {
      if (game.PlayerNames[p].empty()) continue;
      Colour(Green);
      Out(game.PlayerNames[p]);
      Colour(Reset);
      At(p + 4, 20);
      OutLine(game.VoteStart[p] ? "   Who votes to start the game ASAP!"
                                : "   Who votes to wait for more players!");
    }
  }
  OutLine(Reset);
  Pause();
}

}  // namespace lobby
