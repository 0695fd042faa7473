// What an ANSI terminal of 80 x 25 shows after the door's output, for tests that read a screen
// back as the caller sees it: text, cursor moves and the cells drawn on a white background.
#pragma once
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/testing.h"

namespace support {

// What an ANSI terminal of 80 x 25 shows: absolute and relative cursor moves, clear screen
// (which homes the cursor), clear to end of line, line feed, carriage return, backspace, and the
// background colour of each cell (white = 47, which is how tiles are drawn).
struct Terminal {
  std::vector<std::string> Rows = std::vector<std::string>(25, std::string(80, ' '));
  std::vector<std::vector<bool>> White = std::vector<std::vector<bool>>(25, std::vector<bool>(80));
  int Row = 0, Column = 0;
  bool Background = false;

  void Feed(const std::string& output) {
    for (std::size_t i = 0; i < output.size(); ++i) {
      const char c = output[i];
      if (c == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < output.size() && !std::isalpha(static_cast<unsigned char>(output[end]))) ++end;
        if (end >= output.size()) return;
        Control(output[end], output.substr(i + 2, end - i - 2));
        i = end;
      } else if (c == '\n') {
        LineFeed();
      } else if (c == '\r') {
        Column = 0;
      } else if (c == '\b') {
        if (Column > 0) --Column;
      } else {
        if (Column >= 80) {
          Column = 0;
          LineFeed();
        }
        White[Row][Column] = Background;
        Rows[Row][Column++] = c;
      }
    }
  }

  // Row r (1..25) without its trailing blanks.
  std::string Line(int r) const {
    std::string text = Rows[r - 1];
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  // n characters from (r, c), both from 1.
  std::string At(int r, int c, int n) const { return Rows[r - 1].substr(c - 1, n); }
  bool WhiteAt(int r, int c) const { return White[r - 1][c - 1]; }
  bool Shows(const std::string& text) const {
    return std::any_of(Rows.begin(), Rows.end(),
                       [&](const std::string& row) { return row.find(text) != std::string::npos; });
  }

 private:
  void LineFeed() {
    if (Row == 24) {
      Rows.erase(Rows.begin());
      Rows.push_back(std::string(80, ' '));
      White.erase(White.begin());
      White.push_back(std::vector<bool>(80));
    } else {
      ++Row;
    }
  }

  static int Number(const std::string& text, int fallback) {
    return text.empty() ? fallback : std::stoi(text);
  }

  void Control(char command, const std::string& args) {
    switch (command) {
      case 'H': case 'f': {
        const std::size_t semi = args.find(';');
        const int r = Number(args.substr(0, semi), 1);
        const int c = semi == std::string::npos ? 1 : Number(args.substr(semi + 1), 1);
        Row = std::clamp(r, 1, 25) - 1;
        Column = std::clamp(c, 1, 80) - 1;
        break;
      }
      case 'A': Row = std::max(0, Row - Number(args, 1)); break;
      case 'B': Row = std::min(24, Row + Number(args, 1)); break;
      case 'C': Column = std::min(79, Column + Number(args, 1)); break;
      case 'D': Column = std::max(0, Column - Number(args, 1)); break;
      case 'J':
        Rows.assign(25, std::string(80, ' '));
        White.assign(25, std::vector<bool>(80));
        Row = Column = 0;
        break;
      case 'K':
        for (int c = Column; c < 80; ++c) {
          Rows[Row][c] = ' ';
          White[Row][c] = false;
        }
        break;
      case 'm': {
        std::size_t start = 0;
        for (;;) {
          const std::size_t semi = args.find(';', start);
          const int code = Number(args.substr(start, semi - start), 0);
          if (code == 0 || (code >= 40 && code <= 49)) Background = code == 47;
          if (semi == std::string::npos) break;
          start = semi + 1;
        }
        break;
      }
      default: break;
    }
  }
};

// The console output since the last call, as a terminal shows it.
inline Terminal ConsoleScreen() {
  Terminal terminal;
  terminal.Feed(platform::testing::TakeConsoleOutput());
  return terminal;
}

}  // namespace support
