// The play history listing: the game's history entries grouped by play number, twenty plays
// to a screen, with a continue prompt between screens.
#include "play/history.h"

#include <string>
#include <vector>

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
// A play's words start at this column and run no further than the last, so that the blank
// that ends the line still fits on it and the terminal never wraps on its own.
constexpr int WordsColumn = 30;
constexpr int LastWordsColumn = 79;

// One word with its points, or a code's caption, as the listing shows it.
struct HistoryItem {
  bool Caption;
  std::string Text;
};

std::vector<HistoryItem> ItemsOfPlay(int first) {
  std::vector<HistoryItem> items;
  const uint8_t play = store::History[first].PlayNo;
  for (int i = first; i <= store::HistorySize && !store::History[i].Word.empty() &&
                      store::History[i].PlayNo == play;
       ++i) {
    const store::PlayRecord& entry = store::History[i];
    const std::string caption = HistoryCaption(entry.Word);
    if (!caption.empty()) items.push_back({true, caption});
    else items.push_back({false, entry.Word + " - " + std::to_string(entry.Points) + "  "});
  }
  return items;
}

// Whether the item goes on the next line: it does not fit after what the line holds already.
bool StartsNewLine(int column, const HistoryItem& item) {
  return column > WordsColumn &&
         column + static_cast<int>(item.Text.size()) - 1 > LastWordsColumn;
}

int LinesOfPlay(const std::vector<HistoryItem>& items) {
  int lines = 1, column = WordsColumn;
  for (const HistoryItem& item : items) {
    if (StartsNewLine(column, item)) {
      ++lines;
      column = WordsColumn;
    }
    column += static_cast<int>(item.Text.size());
  }
  return lines;
}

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
    const std::vector<HistoryItem> items = ItemsOfPlay(i);
    // A play whose words run on over several lines is kept whole on one screen.
    if (n > FirstPlayLine && n + LinesOfPlay(items) > PromptLine) {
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
    if (Ansi()) Send("\x1b[36m");
    Send("Play " + std::to_string(store::History[i].PlayNo) + " ");
    if (Ansi()) Send("\x1b[32m");
    Send(store::History[i].PlayerName);
    session::GotoXY(Port(), Echo(), n, WordsColumn);
    int column = WordsColumn;
    for (const HistoryItem& item : items) {
      if (StartsNewLine(column, item)) {
        Line(" ");
        ++n;
        session::GotoXY(Port(), Echo(), n, WordsColumn);
        column = WordsColumn;
      }
      if (item.Caption) {
        if (Ansi()) Send(session::ColourReset);
        Send(item.Text);
      } else {
        // The word in green, its points in cyan.
        const std::size_t points = item.Text.rfind(" - ");
        if (Ansi()) Send("\x1b[32m");
        Send(item.Text.substr(0, points));
        if (Ansi()) Send("\x1b[36m");
        Send(item.Text.substr(points));
      }
      column += static_cast<int>(item.Text.size());
      ++i;
    }
    Line(" ");
    ++n;
  }
  if (i <= store::HistorySize) Line("");
  session::PressAnyKey(Port(), Echo());
}

}  // namespace play
