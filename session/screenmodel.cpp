// The model of the caller's screen and the difference between two of them. The terminal
// followed here is an ANSI terminal of 80 x 25 with automatic wrap: a character drawn in column
// 80 leaves the cursor waiting there, and the next printable character wraps to the next line.
#include "session/screenmodel.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/localconsole.h"
#include "session/console.h"
#include "session/session.h"

namespace session {

ScreenModel CallerScreen;

namespace {

constexpr uint8_t Esc = 27;

int composeDepth = 0;
std::string composed;        // bytes sent while composing, in order
bool statusLineDeferred = false;
int wholeRedraws = -1;       // -1: not yet read from the environment

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

std::vector<int> Numbers(const std::string& parameters) {
  std::vector<int> numbers;
  int value = 0;
  bool any = false;
  for (char c : parameters) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (value > 9999) value = 9999;
      any = true;
    } else if (c == ';') {
      numbers.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  numbers.push_back(any ? value : 0);
  return numbers;
}

int First(const std::vector<int>& numbers) { return numbers.empty() || numbers[0] == 0 ? 1 : numbers[0]; }

ScreenCell BlankWith(const ScreenAttributes& attributes) { return ScreenCell{' ', attributes}; }

void EraseCells(ScreenModel& s, int row, int fromColumn, int toColumn) {
  for (int c = fromColumn; c <= toColumn && c <= ScreenColumns; ++c)
    s.Cells[row - 1][c - 1] = BlankWith(s.Pen);
}

void LineFeed(ScreenModel& s) {
  if (s.Row < ScreenRows) {
    ++s.Row;
    return;
  }
  for (int r = 0; r + 1 < ScreenRows; ++r)
    for (int c = 0; c < ScreenColumns; ++c) s.Cells[r][c] = s.Cells[r + 1][c];
  for (int c = 0; c < ScreenColumns; ++c) s.Cells[ScreenRows - 1][c] = ScreenCell{};
}

void SelectRendition(ScreenModel& s, const std::string& parameters) {
  for (int code : Numbers(parameters)) {
    ScreenAttributes& a = s.Pen;
    switch (code) {
      case 0: a = ScreenAttributes{}; break;
      case 1: a.Flags |= AttrBold; break;
      case 3: a.Flags |= AttrItalic; break;
      case 4: a.Flags |= AttrUnderline; break;
      case 5: a.Flags |= AttrBlink; break;
      case 7: a.Flags |= AttrReverse; break;
      case 9: a.Flags |= AttrStrike; break;
      case 22: a.Flags &= static_cast<uint8_t>(~AttrBold); break;
      case 23: a.Flags &= static_cast<uint8_t>(~AttrItalic); break;
      case 24: a.Flags &= static_cast<uint8_t>(~AttrUnderline); break;
      case 25: a.Flags &= static_cast<uint8_t>(~AttrBlink); break;
      case 27: a.Flags &= static_cast<uint8_t>(~AttrReverse); break;
      case 29: a.Flags &= static_cast<uint8_t>(~AttrStrike); break;
      case 39: a.Foreground = -1; break;
      case 49: a.Background = -1; break;
      default:
        if (code >= 30 && code <= 37) a.Foreground = static_cast<int8_t>(code - 30);
        if (code >= 40 && code <= 47) a.Background = static_cast<int8_t>(code - 40);
        break;
    }
  }
}

void ControlSequence(ScreenModel& s, uint8_t final, const std::string& parameters) {
  if (!parameters.empty() && (parameters[0] == '?' || parameters[0] == '>')) return;  // modes
  std::vector<int> n = Numbers(parameters);
  switch (final) {
    case 'A': s.Row = Clamp(s.Row - First(n), 1, ScreenRows); break;
    case 'B': s.Row = Clamp(s.Row + First(n), 1, ScreenRows); break;
    case 'C': s.Column = Clamp(s.Column + First(n), 1, ScreenColumns); break;
    case 'D':
      if (s.Column > ScreenColumns) s.Column = ScreenColumns;
      s.Column = Clamp(s.Column - First(n), 1, ScreenColumns);
      break;
    case 'H':
    case 'f':
      s.Row = Clamp(First(n), 1, ScreenRows);
      s.Column = Clamp(n.size() > 1 && n[1] > 0 ? n[1] : 1, 1, ScreenColumns);
      s.CursorKnown = true;
      break;
    case 'J': {
      int how = n[0];
      if (how == 0) {
        EraseCells(s, s.Row, s.Column, ScreenColumns);
        for (int r = s.Row + 1; r <= ScreenRows; ++r) EraseCells(s, r, 1, ScreenColumns);
      } else if (how == 1) {
        for (int r = 1; r < s.Row; ++r) EraseCells(s, r, 1, ScreenColumns);
        EraseCells(s, s.Row, 1, s.Column);
      } else if (how == 2 || how == 3) {
        for (int r = 1; r <= ScreenRows; ++r) EraseCells(s, r, 1, ScreenColumns);
        s.ContentKnown = true;
      }
      break;
    }
    case 'K': {
      int how = n[0];
      if (how == 0) EraseCells(s, s.Row, s.Column, ScreenColumns);
      else if (how == 1) EraseCells(s, s.Row, 1, s.Column);
      else if (how == 2) EraseCells(s, s.Row, 1, ScreenColumns);
      break;
    }
    case 'm': SelectRendition(s, parameters); break;
    default: break;
  }
}

void Draw(ScreenModel& s, uint8_t c) {
  if (s.Column > ScreenColumns) {
    s.Column = 1;
    LineFeed(s);
  }
  s.Cells[s.Row - 1][s.Column - 1] = ScreenCell{c, s.Pen};
  ++s.Column;
}

// ---- The difference ------------------------------------------------------------------------

// A blank shows only its background, unless it is underlined, struck through or reversed:
// blanks that differ only in their unseen foreground or brightness need not be drawn again.
bool LookAlike(const ScreenCell& a, const ScreenCell& b) {
  if (a == b) return true;
  constexpr uint8_t ShowsForeground = AttrUnderline | AttrStrike | AttrReverse;
  return a.Character == ' ' && b.Character == ' ' && a.Attributes.Background == b.Attributes.Background &&
         !(a.Attributes.Flags & ShowsForeground) && !(b.Attributes.Flags & ShowsForeground);
}

std::string Number(int n) { return std::to_string(n); }

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::string RelativeMove(int count, char final) {
  return count == 1 ? std::string("\x1b[") + final : "\x1b[" + Number(count) + final;
}

std::string Absolute(int row, int column) {
  if (column == 1) return row == 1 ? "\x1b[H" : "\x1b[" + Number(row) + "H";
  return "\x1b[" + Number(row) + ";" + Number(column) + "H";
}

std::string Shorter(const std::string& a, const std::string& b) { return b.size() < a.size() ? b : a; }

std::string FlagAndColourCodes(const ScreenAttributes& base, const ScreenAttributes& target);

// A reset followed by every code the attributes need: right whatever the terminal had.
std::string FullRendition(const ScreenAttributes& to) {
  std::string codes = FlagAndColourCodes(ScreenAttributes{}, to);
  return "\x1b[" + (codes.empty() ? std::string("0") : "0;" + codes) + "m";
}

// Codes that turn attributes `from` into `to`: a reset followed by what `to` needs, or, when
// nothing has to be switched off, only the codes that change.
std::string Rendition(const ScreenAttributes& from, const ScreenAttributes& to) {
  if (from == to) return "";
  std::string best = FullRendition(to);
  bool additive = (from.Flags & ~to.Flags) == 0 && (to.Foreground >= 0 || from.Foreground < 0) &&
                  (to.Background >= 0 || from.Background < 0);
  if (additive) best = Shorter(best, "\x1b[" + FlagAndColourCodes(from, to) + "m");
  return best;
}

// The codes, separated by semicolons, that `target` adds to `base`.
std::string FlagAndColourCodes(const ScreenAttributes& base, const ScreenAttributes& target) {
  static constexpr struct { uint8_t Flag; const char* Code; } FlagCodes[] = {
      {AttrBold, "1"}, {AttrItalic, "3"}, {AttrUnderline, "4"}, {AttrBlink, "5"}, {AttrReverse, "7"}, {AttrStrike, "9"}};
  std::string list;
  auto add = [&](const std::string& code) { list += (list.empty() ? "" : ";") + code; };
  for (const auto& f : FlagCodes)
    if ((target.Flags & f.Flag) && !(base.Flags & f.Flag)) add(f.Code);
  if (target.Foreground != base.Foreground) add(Number(30 + target.Foreground));
  if (target.Background != base.Background) add(Number(40 + target.Background));
  return list;
}

// A difference being written: what the terminal shows as the bytes so far leave it.
struct DifferenceWriting {
  ScreenModel Live;
  const ScreenModel* Target;
  std::string Out;
};

void Emit(DifferenceWriting& w, const std::string& bytes) {
  w.Out += bytes;
  FeedScreen(w.Live, bytes);
}

const ScreenCell& Want(const DifferenceWriting& w, int row, int column) {
  return w.Target->Cells[row - 1][column - 1];
}

bool Same(const DifferenceWriting& w, int row, int column) {
  return LookAlike(w.Live.Cells[row - 1][column - 1], Want(w, row, column));
}

// The cheapest way to the cell: an absolute move, relative moves, a carriage return, or
// drawing again the cells on the way when they already show what they should in the pen.
std::string MoveTo(const DifferenceWriting& w, int row, int column) {
  const ScreenModel& live = w.Live;
  const int r = live.Row, c = live.Column;
  if (live.CursorKnown && r == row && c == column) return "";
  std::string best = Absolute(row, column);
  if (!live.CursorKnown) return best;
  std::string vertical;
  if (row < r) vertical = RelativeMove(r - row, 'A');
  if (row > r) vertical = Shorter(RelativeMove(row - r, 'B'), Repeat("\n", row - r));
  auto across = [&](int from) {
    if (from == column) return std::string();
    if (column < from) return Shorter(RelativeMove(from - column, 'D'), Repeat("\b", from - column));
    std::string move = RelativeMove(column - from, 'C');
    if (column - from <= static_cast<int>(move.size())) {
      std::string redraw;
      for (int k = from; k < column; ++k) {
        const ScreenCell& cell = Want(w, row, k);
        if (!(cell.Attributes == live.Pen) || !Same(w, row, k) || cell.Character < 32 || cell.Character == 127) {
          redraw.clear();
          break;
        }
        redraw += static_cast<char>(cell.Character);
        if (k == column - 1) return Shorter(move, redraw);
      }
    }
    return move;
  };
  std::string carriage = "\r" + vertical + (column > 1 ? RelativeMove(column - 1, 'C') : "");
  best = Shorter(best, carriage);
  if (c <= ScreenColumns) best = Shorter(best, vertical + across(c));
  return best;
}

// Erasing to the end of the line pays when the rest of the row is blank in one colour and
// enough of it must change.
bool TryErase(DifferenceWriting& w, int row, int column) {
  const ScreenAttributes blank = Want(w, row, column).Attributes;
  int changed = 0;
  for (int k = column; k <= ScreenColumns; ++k) {
    const ScreenCell& cell = Want(w, row, k);
    if (cell.Character != ' ' || !(cell.Attributes == blank)) return false;
    if (!Same(w, row, k)) ++changed;
  }
  const std::string erase = Rendition(w.Live.Pen, blank) + "\x1b[K";
  if (changed <= static_cast<int>(erase.size())) return false;
  Emit(w, MoveTo(w, row, column));
  Emit(w, erase);
  return true;
}

void DrawCell(DifferenceWriting& w, int row, int column) {
  Emit(w, MoveTo(w, row, column));
  const ScreenCell& cell = Want(w, row, column);
  Emit(w, Rendition(w.Live.Pen, cell.Attributes));
  // The model keeps only printable characters, so the cell's is one.
  Emit(w, std::string(1, static_cast<char>(cell.Character)));
}

void FinishWriting(DifferenceWriting& w) {
  const ScreenModel& target = *w.Target;
  if (target.Column > ScreenColumns) {
    // The cursor waits behind column 80: only drawing that cell again puts it there.
    const ScreenCell& cell = Want(w, target.Row, ScreenColumns);
    Emit(w, MoveTo(w, target.Row, ScreenColumns));
    Emit(w, Rendition(w.Live.Pen, cell.Attributes));
    Emit(w, std::string(1, static_cast<char>(cell.Character)));
  } else {
    Emit(w, MoveTo(w, target.Row, target.Column));
  }
  Emit(w, Rendition(w.Live.Pen, target.Pen));
}

void SendBytes(const std::string& bytes) {
  SendText(DoorSession.ComPort, DoorSession.LocalEcho, bytes);
}

void SendComposed() {
  std::string bytes;
  bytes.swap(composed);
  if (bytes.empty()) return;
  if (CallerScreen.ContentKnown) {
    ScreenModel target = CallerScreen;
    FeedScreen(target, bytes);
    if (target.ContentKnown) {
      std::string difference = ScreenDifference(CallerScreen, target);
      if (difference.size() < bytes.size()) bytes.swap(difference);
    }
  }
  SendBytes(bytes);
}

}  // namespace

void FeedScreen(ScreenModel& s, uint8_t byte) {
  if (s.EscapeState == 1) {
    if (byte == '[') {
      s.EscapeState = 2;
      s.Parameters.clear();
    } else {
      s.EscapeState = byte == Esc ? 1 : 0;
    }
    return;
  }
  if (s.EscapeState == 2) {
    if (byte >= 0x40 && byte <= 0x7E) {
      s.EscapeState = 0;
      ControlSequence(s, byte, s.Parameters);
    } else if (byte == Esc) {
      s.EscapeState = 1;
    } else if (byte == 24 || byte == 26) {
      s.EscapeState = 0;  // CAN and SUB cancel a sequence
    } else if (s.Parameters.size() < 32) {
      s.Parameters += static_cast<char>(byte);
    }
    return;
  }
  switch (byte) {
    case Esc: s.EscapeState = 1; return;
    case '\r': s.Column = 1; return;
    case '\n': case 11: case 12: LineFeed(s); return;
    case '\b':
      if (s.Column > ScreenColumns) s.Column = ScreenColumns;
      if (s.Column > 1) --s.Column;
      return;
    case '\t': {
      const int next = ((s.Column - 1) / 8 + 1) * 8;  // stops at columns 9, 17, ... 73
      s.Column = next <= 72 ? next + 1 : ScreenColumns;
      return;
    }
    default:
      if (byte < 32 || byte == 127) return;
      Draw(s, byte);
  }
}

void FeedScreen(ScreenModel& screen, const std::string& bytes) {
  for (char c : bytes) FeedScreen(screen, static_cast<uint8_t>(c));
}

std::string ScreenDifference(const ScreenModel& from, const ScreenModel& to) {
  DifferenceWriting w{from, &to, {}};
  // A screen file that ends inside a sequence leaves the terminal in it, where the first bytes
  // of the difference would be taken as its end: CAN cancels it first.
  if (w.Live.EscapeState != 0) Emit(w, "\x18");
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      if (Same(w, row, column)) continue;
      if (TryErase(w, row, column)) break;
      DrawCell(w, row, column);
    }
  }
  FinishWriting(w);
  return w.Out;
}

void ResetCallerScreen() {
  CallerScreen = ScreenModel{};
  composeDepth = 0;
  composed.clear();
  statusLineDeferred = false;
}

void ForgetCallerScreen() { CallerScreen.ContentKnown = false; }

bool WholeRedraws() {
  if (wholeRedraws < 0) {
    const char* value = std::getenv("LEXIDOOR_WHOLE_REDRAW");
    wholeRedraws = value != nullptr && value[0] == '1' ? 1 : 0;
  }
  return wholeRedraws == 1;
}

void SetWholeRedraws(bool whole) { wholeRedraws = whole ? 1 : 0; }

void BeginScreenUpdate() {
  if (WholeRedraws()) return;
  ++composeDepth;
}

void EndScreenUpdate() {
  if (composeDepth == 0) return;
  if (--composeDepth > 0) return;
  SendComposed();
  if (statusLineDeferred) {
    statusLineDeferred = false;
    ShowStatusLine();
  }
}

bool ComposingScreen() { return composeDepth > 0; }

void ComposeByte(uint8_t byte) { composed += static_cast<char>(byte); }

void SendComposedSoFar() {
  if (composeDepth == 0) return;
  const int depth = composeDepth;
  composeDepth = 0;
  SendComposed();
  composeDepth = depth;
}

void DeferStatusLine() { statusLineDeferred = true; }

void RepaintLocalScreen() {
  ScreenModel cleared;  // what the terminal shows after the reset below
  cleared.ContentKnown = cleared.CursorKnown = true;
  // CAN ends a control sequence that the dropped output may have cut off; then plain colours,
  // the whole screen as the scroll region, cleared, and every cell the caller has.
  std::string bytes = "\x18\x1b[0m\x1b[r\x1b[2J\x1b[H";
  bytes += ScreenDifference(cleared, CallerScreen);
  platform::CrtWrite(bytes);
  bool statusRowsFree = true;
  for (int row = ScreenRows - 1; row <= ScreenRows; ++row)
    for (const ScreenCell& cell : CallerScreen.Cells[row - 1])
      statusRowsFree = statusRowsFree && LookAlike(cell, ScreenCell{});
  if (statusRowsFree) ShowStatusLine();
}

void RepaintLocalScreenIfDue() {
  if (!platform::CrtWindowNarrowed() && platform::TakeLocalRepaint()) RepaintLocalScreen();
}

void ResyncLocalScreen() {
  const ScreenModel& s = CallerScreen;
  if (!s.CursorKnown) return;
  std::string bytes = Absolute(s.Row, s.Column > ScreenColumns ? ScreenColumns : s.Column);
  bytes += FullRendition(s.Pen);
  // Screen codes only: with no local screen they are no message for standard error.
  platform::CrtWrite(bytes);
}

}  // namespace session
