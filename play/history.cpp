// The play history listing: the game's history entries grouped by play number, twenty plays
// to a screen, with a continue prompt between screens.
#include "play/history.h"

#include <string>
#include <vector>

#include "session/console.h"
#include "session/dialogue.h"
#include "session/session.h"
#include "session/textutil.h"
#include "store/gamefile.h"

namespace play {

namespace {

using session::At;
using session::Colour;
using session::Out;
using session::OutLine;

void Heading() {
  session::Clear();
  Colour(session::Cyan);
  OutLine("History of every Play in Game with Words and Point Values:");
  Colour(session::Green);
  OutLine(" ");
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
  const uint8_t play = store::CurrentGame.History[first].PlayNo;
  for (int i = first; i <= store::HistorySize && !store::CurrentGame.History[i].Word.empty() &&
                      store::CurrentGame.History[i].PlayNo == play;
       ++i) {
    const store::PlayRecord& entry = store::CurrentGame.History[i];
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
  while (i <= store::HistorySize && !store::CurrentGame.History[i].Word.empty()) {
    const std::vector<HistoryItem> items = ItemsOfPlay(i);
    // A play whose words run on over several lines is kept whole on one screen.
    if (n > FirstPlayLine && n + LinesOfPlay(items) > PromptLine) {
      // A wait that gave up has nobody to show the rest to.
      if (session::AskForKey(24, "Continue [Y/N]? ", "YN") != 'Y') return;
      Heading();
      n = FirstPlayLine;
      continue;
    }
    Colour(session::Cyan);
    Out("Play " + std::to_string(store::CurrentGame.History[i].PlayNo) + " ");
    Colour(session::Green);
    Out(store::CurrentGame.History[i].PlayerName);
    At(n, WordsColumn);
    int column = WordsColumn;
    for (const HistoryItem& item : items) {
      if (StartsNewLine(column, item)) {
        OutLine(" ");
        ++n;
        At(n, WordsColumn);
        column = WordsColumn;
      }
      if (item.Caption) {
        Colour(session::ColourReset);
        Out(item.Text);
      } else {
        // The word in green, its points in cyan.
        const std::size_t points = item.Text.rfind(" - ");
        Colour(session::Green);
        Out(item.Text.substr(0, points));
        Colour(session::Cyan);
        Out(item.Text.substr(points));
      }
      column += static_cast<int>(item.Text.size());
      ++i;
    }
    OutLine(" ");
    ++n;
  }
  if (i <= store::HistorySize) OutLine("");
  session::Pause();
}

}  // namespace play
