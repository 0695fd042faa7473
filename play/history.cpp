// The play history listing: the game's history entries grouped by play number, twenty plays
// to a screen, with a continue prompt between screens.
#include "play/history.h"

#include <string>

#include "session/console.h"
#include "session/session.h"
#include "session/textutil.h"
#include "store/gamefile.h"

namespace play {

namespace {

int Port() { return session::DoorSession.ComPort; }
bool Echo() { return session::DoorSession.LocalEcho; }
bool Ansi() { return session::DoorSession.AnsiGraphics; }

void Send(const std::string& text) { session::SendText(Port(), Echo(), text); }
void Line(const std::string& text) { session::SendLine(Port(), Echo(), text); }

bool WaitOver() {
  return !session::CarrierPresent(Port()) || session::DoorSession.MinutesRemaining <= 0;
}

void Heading() {
  session::ClearScreen(Port(), Echo());
  if (Ansi()) Send("\x1b[36m");
  Line("History of every Play in Game with Words and Point Values:");
  if (Ansi()) Send("\x1b[32m");
  Line(" ");
}

// The first screen line of the plays and the line at which the next screen begins.
constexpr int FirstPlayLine = 3;
constexpr int PromptLine = 23;

}  // namespace

std::string HistoryCaption(const std::string& word) {
  if (word.empty()) return "";
  switch (word[0]) {
    case '$': return "PASS";
    case '#': return "DISCARD";
    case '%': return "50 Point Bonus";
    case '^': return "CONCEDE";
    default: return "";
  }
}

void ShowHistory() {
  Heading();
  int i = 1;
  int n = FirstPlayLine;
  while (i <= store::HistorySize && !store::History[i].Word.empty()) {
    if (n >= PromptLine) {
      uint8_t key = 0;
      do {
        session::GotoXY(Port(), Echo(), 24, 1);
        Send("Continue [Y/N]? ");
        key = session::KitUpCase(session::GetKey(Port(), Echo()));
      } while (key != 'Y' && key != 'N' && !WaitOver());
      if (key == 'N') return;
      // A wait that gave up has nobody to show the rest to.
      if (key != 'Y') return;
      Heading();
      n = FirstPlayLine;
      continue;
    }
    const uint8_t play = store::History[i].PlayNo;
    if (Ansi()) Send("\x1b[36m");
    Send("Play " + std::to_string(play) + " ");
    if (Ansi()) Send("\x1b[32m");
    Send(store::History[i].PlayerName);
    session::GotoXY(Port(), Echo(), n, 30);
    while (i <= store::HistorySize && !store::History[i].Word.empty() &&
           store::History[i].PlayNo == play) {
      const store::PlayRecord& entry = store::History[i];
      const std::string caption = HistoryCaption(entry.Word);
      if (!caption.empty()) {
        if (Ansi()) Send(session::ColourReset);
        Send(caption);
      } else {
        if (Ansi()) Send("\x1b[32m");
        Send(entry.Word);
        if (Ansi()) Send("\x1b[36m");
        Send(" - " + std::to_string(entry.Points) + "  ");
      }
      ++i;
    }
    Line(" ");
    ++n;
  }
  if (i <= store::HistorySize) Line("");
  session::PressAnyKey(Port(), Echo());
}

}  // namespace play
