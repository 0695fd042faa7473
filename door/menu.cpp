// The main menu: redraws the command screen on each pass, shows the minutes left in the prompt,
// waits for a command key and calls the part of the door that owns the command.
#include "door/menu.h"

#include <string>

#include "league/replication.h"
#include "lobby/finalscores.h"
#include "lobby/joinvote.h"
#include "lobby/leaving.h"
#include "lobby/listings.h"
#include "lobby/dialogue.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "play/boarddisplay.h"
#include "play/turn.h"
#include "session/console.h"
#include "session/dialogue.h"
#include "session/session.h"
#include "store/gameindex.h"

namespace session {

namespace {

constexpr const char* CommandKeys = "CFGJKLPQRSVWY";
constexpr uint8_t F10Scan = 68;
constexpr uint8_t ChatKey = 'D';  // what the dispatch calls F10, which no caller can send
constexpr uint8_t Esc = 27;

bool IsCommandKey(uint8_t key) {
  return key != 0 && std::string(CommandKeys).find(static_cast<char>(key)) != std::string::npos;
}

bool IsSysopKey(uint8_t key) { return key == 'F' || key == 'K' || key == 'R'; }

uint8_t AsciiUpper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }

void DrawMenu() {
  const DoorSessionRecord& s = DoorSession;
  Clear();
  ShowStatusLine();
  At(1, 15);
  Colour(BoldGreen);
  OutLine("Welcome to Lexicade Door v3.0f");
  OutLine(" ");
  Colour(Yellow);
  static constexpr const char* Lines[] = {
      "     <C>oncede (Resign)            <S>tatus of Game",
      "     <G>raphics Toggle             <V>iew Game in Progress",
      "     <J>oin a Game                 <Y>our Status in Games",
      "     <L>ist Games and Players      <W>inners Bulletin",
      "     <P>lay your Hand              <Q>uit to BBS",
  };
  for (std::size_t i = 0; i < std::size(Lines); ++i) {
    OutLine(Lines[i]);
    if (i + 1 < std::size(Lines)) OutLine("");
  }
  if (s.IsSysop) {
    OutLine(" ");
    Colour(BoldRed);
    OutLine("Sysop Commands:  <F>inal Score    <K>ill Game    <R>emove InActive Players");
    OutLine(ColourReset);
  }
  CommandPrompt(22);
  Colour(ColourReset);
}

// Keys outside the command set, and the sysop's keys from anyone else, get no reply at all.
// An extended local key is told by its leading 0: only F10 means anything, and its second
// code is never taken for a letter, since the arrows and Delete read as H, P, K, M and S.
uint8_t ReadCommandKey() {
  const DoorSessionRecord& s = DoorSession;
  for (;;) {
    uint8_t key;
    do {
      key = AsciiUpper(GetKey(s.ComPort, s.LocalEcho));
      // A remote arrow key is ESC [ and a letter: the letter is no command (right would concede).
      if (key == Esc && !s.LocalMode) ScanCodeOfSequence(s.ComPort, s.LocalEcho);
    } while (!(IsCommandKey(key) || platform::KeyPressed() || s.MinutesRemaining == 0 ||
               !CarrierPresent(s.ComPort)));
    if (platform::KeyPressed() && key == 0) return platform::ReadKey() == F10Scan ? ChatKey : 0;
    if (IsSysopKey(key) && !s.IsSysop) continue;
    // A typed-ahead key that is no command ends the wait early; it is ignored all the same.
    if (key != 0 && !IsCommandKey(key) && s.MinutesRemaining > 0 && CarrierPresent(s.ComPort))
      continue;
    return key;
  }
}

// C and K ask for the game first; a 'Q' (also a wait that gave up) leaves the command. A
// concession that leaves one player finishes the game itself.
void Concession() {
  char digit = lobby::AskGameNumber();
  if (digit == 'Q') return;
  lobby::Concede(digit);
}

void Kill() {
  char digit = lobby::AskGameNumber();
  if (digit == 'Q') return;
  store::SelectedGame = static_cast<int16_t>(digit - '0');
  lobby::KillGame(store::SelectedGame);
}

}  // namespace

void MainMenu() {
  DoorSessionRecord& s = DoorSession;
  bool quit = false;
  do {
    if (!CarrierPresent(s.ComPort) || s.MinutesRemaining <= 0) break;
    DrawMenu();
    const uint8_t key = ReadCommandKey();
    league::NoteCommand(static_cast<char>(key));
    // A league's games end or go only at its host, which orders every change.
    if ((key == 'K' || key == 'F') && league::InLeague() && !league::IsLeagueHost()) {
      lobby::At(22, 1);
      lobby::ClearLine();
      lobby::OutLine("Only the league's host can kill or finish a league game!");
      lobby::RefusalPause();
      continue;
    }
    switch (key) {
      case 'C': Concession(); break;
      case 'F': lobby::SysopFinalScore(); break;
      case 'G': s.AnsiGraphics = !s.AnsiGraphics; break;
      case 'J': lobby::JoinGame(); break;
      case 'K': Kill(); break;
      case 'L': lobby::ListGames(); break;
      case 'P': play::PlayYourHand(); break;
      case 'Q': quit = true; break;
      case 'R': lobby::RemovePlayer(); break;
      case 'S': lobby::ShowGameStatus(); break;
      case 'V': play::ViewGame(); break;
      case 'W': lobby::ShowWinners(); break;
      case 'Y': lobby::ShowYourStatus(); break;
      case ChatKey: ChatMode(s.ComPort); break;
      default: break;
    }
  } while (!quit && CarrierPresent(s.ComPort) && s.MinutesRemaining > 0);

  if (s.MinutesRemaining <= 0) {
    const std::string timeUp = "Your Time is Up!  You will be able to play again tomorrow.";
    At(22, 1);
    OutLine(s.AnsiGraphics ? BoldGreen + timeUp : timeUp);
    OutLine(" ");
    platform::Delay(3000);
  }
}

}  // namespace session
