// The game screen's command loop. A move (play, pass or discard) is made in memory; Q ends the
// turn and saves it, U throws it away by reloading the game file, and anything else that ends
// the visit (lost carrier, time up) leaves the saved game as it was.
#include "play/turn.h"

#include <string>

#include "lobby/finalscores.h"
#include "lobby/freshfiles.h"
#include "lobby/gamechanges.h"
#include "lobby/startgame.h"
#include "lobby/leaving.h"
#include "platform/crt.h"
#include "play/boarddisplay.h"
#include "play/discard.h"
#include "play/history.h"
#include "play/moveeditor.h"
#include "play/turnchanges.h"
#include "session/console.h"
#include "session/dialogue.h"
#include "session/screenmodel.h"
#include "session/session.h"
#include "session/textutil.h"
#include "store/commit.h"
#include "store/gamechange.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace play {

bool TurnTaken = false;
bool PlayRejected = false;

namespace {

// A save of this visit could not be made (the files were busy, or the game changed on another
// line): what the caller did is not saved and the visit is over.
bool VisitLost = false;

constexpr uint8_t ChatScanCode = 68;  // F10 at the local console
constexpr const char* CompletedText = "This game has been completed!";

using session::At;
using session::ClearLine;
using session::Colour;
using session::Out;
using session::OutLine;
using session::WaitOver;

store::GameIndexRecord& Game() { return store::GameIndex[store::SelectedGame]; }
const std::string& Caller() { return session::DoorSession.UserName; }
store::LoadedGame Held() { return store::HeldGame(store::SelectedGame); }

void MessageLine() {
  At(22, 1);
  ClearLine();
}

void Apologise(const std::string& text) {
  At(22, 1);
  Colour(session::BoldRed);
  Out(text);
  session::RefusalPause();
}

void Redraw() {
  ShowBoardScreen();
  DrawGameState(store::SelectedGame, store::PlayerPosition);
}

// A redraw once the game screen is up: composed in memory, only what changes goes out.
void RedrawChanges() {
  session::BeginScreenUpdate();
  Redraw();
  session::EndScreenUpdate();
}

void ReloadGame() {
  store::NewGameState();
  store::LoadGame(store::SelectedGame);
}

bool CommandKey(uint8_t key) {
  switch (key) {
    case 'C': case 'D': case 'G': case 'H': case 'L': case 'P': case 'Q': case 'S': case 'U':
      return true;
    default:
      return false;
  }
}

// A move after the one of this visit is refused as one out of turn: the turn stays the
// caller's until Q ends it, but it is spent. The discard's own screen tells of a bag too short.
void Discard() {
  const store::GameChange check = DiscardChange(Held(), Caller(), "");
  if (TurnTaken || (check.Refused() && check.Refusal != FewTilesText)) {
    Apologise(TurnTaken ? NotYourTurnText : check.Refusal);
  } else if (DiscardTiles(store::PlayerPosition)) {
    TurnTaken = true;
    session::BeginScreenUpdate();
    DrawRack(store::PlayerPosition);
    DrawBagCount();  // the discarded tiles are in the bag already
    session::EndScreenUpdate();
  }
  MessageLine();
}

// The end of the game as everyone who opens it sees it: the board with the final scores, and
// who won with how many points.
void TellGameCompleted() {
  MessageLine();
  Colour(session::BoldGreen);
  const std::string winner = lobby::WinnerText(store::SelectedGame);
  OutLine("This game has been completed!" + (winner.empty() ? "" : " " + winner));
  ClearLine();  // the pause takes the prompt's row
  session::RefusalPause();
}

void Play() {
  // A rejected play leaves TurnTaken clear, so the editor opens again; once a pass or a
  // discard followed a rejection, that is the move of this visit and no play may follow.
  if (TurnTaken) {
    Apologise("Sorry, You already made your move! ");
    MessageLine();
    return;
  }
  if (const std::string why = MoveRefusal(Held(), Caller()); !why.empty()) {
    Apologise(why);
    MessageLine();
    return;
  }
  // One update from the editor to the redraw: every key wait of the editor still sends what
  // it drew, while "Verifying words", which the redraw of an accepted play covers at once (the
  // validation takes far less than a key's time), is never sent for it.
  session::BeginScreenUpdate();
  EnterPlay();
  if (VisitLost) {
    session::EndScreenUpdate();
    return;
  }
  if (PlayRejected) ReloadGame();
  RedrawChanges();
  session::EndScreenUpdate();
  // The play that ended the game: the mover learns who won now, not on the next call.
  if (store::GameCompleted && !PlayRejected) {
    TellGameCompleted();
    MessageLine();
  }
}

// Before the start: the vote. Ends the visit.
void ChangeVote() {
  bool votesNow = false;
  if (!Game().VoteStart[store::PlayerPosition]) {
    votesNow =
        session::AskForKey(22, "Do you wish to change your Vote to Start? [Y/N]: ", "YN") == 'Y';
  }
  if (!lobby::LockLoadedGame()) return;
  store::GameIndexRecord& game = Game();
  // Only a vote to start can start the game from here; a vote to wait is left as it stands.
  bool starts = false;
  if (votesNow || game.VoteStart[store::PlayerPosition]) {
    const lobby::StartChangeRecord voted = lobby::VoteChange(Held(), Caller(), true);
    if (!voted.Change.Refused()) {
      store::HoldGame(voted.Change.Game);
      if (voted.Started) {
        lobby::KeepPickedTiles(voted);
        store::SaveGame(store::SelectedGame);
        session::DoorSession.GamesChanged = true;
      }
      starts = voted.Started;
    }
  }
  if (!game.Started) store::SaveGameIndex();
  store::CommitDoorFiles();
  lobby::EndChange();
  if (starts) lobby::ShowGameStart();
  if (!game.Started) {
    MessageLine();
    OutLine("You will now have to wait for the other Players to Vote!");
    ClearLine();
    session::Pause();
  }
}

void Pass() {
  const store::GameChange pass = PassChange(Held(), Caller());
  if (TurnTaken || pass.Refused()) {
    Apologise(TurnTaken ? NotYourTurnText : pass.Refusal);
  } else {
    At(22, 1);
    Colour(session::BoldRed);
    Out("Do You Really Want to Pass your Turn? [Y/n] ");
    if (session::WaitForKey("YN") == 'Y') {
      store::HoldGame(pass.Game);
      TurnTaken = true;
    }
  }
  MessageLine();
}

void Undo() {
  if (!TurnTaken) return;
  store::NewGameState();
  PlayRejected = false;
  TurnTaken = false;
  store::LoadGame(store::SelectedGame);
  RedrawChanges();
}

// A move once the game has ended: the game was saved with its ending play, and nothing may
// be added to it, nor taken back.
bool IsMove(uint8_t key) {
  return key == 'C' || key == 'D' || key == 'P' || key == 'S' || key == 'U';
}

// Runs one command; true when the visit ends.
bool RunCommand(uint8_t key, char gameDigit) {
  if (store::GameCompleted && IsMove(key)) {
    Apologise(GameCompletedText);
    MessageLine();
    return false;
  }
  switch (key) {
    case 'C':
      // A concession that the game's change on another line refused ends the visit too.
      return lobby::Concede(gameDigit) || lobby::LoadedGameLost();
    case 'D': Discard(); return false;
    case 'G':
      session::DoorSession.AnsiGraphics = !session::DoorSession.AnsiGraphics;
      RedrawChanges();
      return false;
    case 'H': ShowHelp(); RedrawChanges(); return false;
    case 'L': ShowHistory(); RedrawChanges(); return false;
    case 'P': Play(); return false;
    case 'S':
      if (!Game().Started) {
        ChangeVote();
        return true;
      }
      Pass();
      return false;
    case 'U': Undo(); return false;
    case 'Q':
      if (TurnTaken && !store::GameCompleted) EndTurn();
      return true;
    default: return false;
  }
}

void CommandLoop(char gameDigit) {
  for (;;) {
    if (WaitOver() || VisitLost) return;
    if (!Game().Started) {
      MessageLine();
      Out("Note: This game has not been Started yet!");
    } else if (store::GameCompleted) {
      MessageLine();
      Colour(session::BoldGreen);
      Out(CompletedText);
      Out(session::ColourReset);
    }
    session::CommandPrompt(23);
    uint8_t key = 0;
    bool chat = false;
    do {
      // The arrow keys of a remote caller's terminal are no commands: the last letter of
      // their sequence must not open the concession or the discard.
      key = session::NextKey();
      // F10 arrives as the extended-key prefix with its scan code still waiting locally; a
      // typed D (the same character as the scan code) stays the discard command.
      if (key == 0 && platform::KeyPressed()) chat = platform::ReadKey() == ChatScanCode;
    } while (!chat && !CommandKey(key) && !WaitOver());
    if (chat) {
      session::ChatMode(session::DoorSession.ComPort);
      Redraw();
      continue;
    }
    if (RunCommand(key, gameDigit)) return;
  }
}

// The lock for the save of a finished turn or play. Files busy on other lines are tried again
// after the caller's key, as often as it takes: a move made is never given up for a busy
// moment. Only a game changed on another line, a lost carrier or the end of the time leave it
// unsaved.
bool LockForSave() {
  for (;;) {
    if (lobby::LockLoadedGame(true)) return true;
    if (lobby::LoadedGameLost() || WaitOver()) return false;
  }
}

}  // namespace

void ResetTurnState() {
  TurnTaken = false;
  PlayRejected = false;
  VisitLost = false;
}

void EnterPlay() {
  const MoveResult move = EnterMove();
  if (!move.Checked) return;
  PlayRejected = move.Play.Change.Refused();
  // A play whose tiles were all taken back before Enter is no move: another may follow.
  TurnTaken = !PlayRejected && move.Play.TilesLaid > 0;
}

void EndTurn() {
  if (!LockForSave()) {
    VisitLost = true;
    return;
  }
  const store::GameChange end = EndTurnChange(Held(), Caller(), session::DateTimeText());
  // The game saved is the one loaded, still the caller's to end: nothing refuses it here.
  if (!end.Refused()) {
    store::HoldGame(end.Game);
    store::SaveGame(store::SelectedGame);
    session::DoorSession.GamesChanged = true;
  }
  store::CommitDoorFiles();
  lobby::EndChange();
}

void FinishPlayedOutGame() {
  if (!LockForSave()) {
    VisitLost = true;
    return;
  }
  // This save is the last of the game: Q saves nothing more, so the turn is dated here.
  const store::GameChange end = EndTurnChange(Held(), Caller(), session::DateTimeText());
  if (!end.Refused()) {
    store::HoldGame(end.Game);
    session::DoorSession.GamesChanged = true;
    store::SaveGame(store::SelectedGame);
    lobby::RecordHighScorer();
    // The finished game on disk is now the one this visit shows; every move is refused on it.
    lobby::RememberLoadedGame(store::SelectedGame);
  }
  store::CommitDoorFiles();
  lobby::EndChange();
}

void PlayYourHand() {
  PlayRejected = false;
  TurnTaken = false;
  VisitLost = false;
  const uint8_t key =
      session::AskForKey(22, "Enter Game Number [1..9] (Q to Quit): ", "123456789Q", true);
  if (!(key >= '1' && key <= '9') || WaitOver()) return;

  const char digit = static_cast<char>(key);
  // The game is played as it is on disk now; its save at the end of the turn is refused if
  // another line changed it meanwhile.
  if (!lobby::ReadFreshFiles(digit - '0', true)) return;
  if (!store::FindPlayerInGame(digit, session::DoorSession.UserName)) {
    MessageLine();
    Colour(session::BoldRed);
    OutLine("You have not Joined this Game!");
    session::RefusalPause();
  } else {
    Redraw();
    if (store::GameCompleted) {
      TellGameCompleted();
    } else {
      CommandLoop(digit);
    }
  }
  lobby::ForgetLoadedGame();
  Out(session::ColourReset);
}

}  // namespace play
