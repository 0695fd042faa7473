// Fixtures of the game screen tests: a door directory of its own for each test (the current
// directory) with the board pictures, a local caller seated in a started game, a small
// dictionary, and an 80 x 25 terminal that shows what the caller's screen holds, colours too.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "play/turn.h"
#include "session/config.h"
#include "session/session.h"
#include "session/textutil.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace playfixture {

inline std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<long>(bytes.size()));
}

// What an ANSI terminal of 80 x 25 shows: absolute and relative cursor moves, clear screen
// (which homes the cursor), clear to end of line, line feed, carriage return, and the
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

// One dictionary record: a length byte, the word, zeros up to 16 bytes.
inline std::string DictionaryRecord(const std::string& word) {
  std::string record(16, '\0');
  record[0] = static_cast<char>(word.size());
  record.replace(1, word.size(), word);
  return record;
}

// Each test runs in a fresh directory as a local caller, Ann Lee, seated first in game 1
// with Bob Ray; the game has started and it is Ann's turn. Nothing is on disk until Save().
class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    directory_ = std::filesystem::temp_directory_path() /
                 ("play-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                  std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    std::filesystem::current_path(directory_);
    Fresh();
  }

  // Everything as at the start of a test: used again by each case of a table.
  void Fresh() {
    platform::testing::Reset();
    for (const auto& entry : std::filesystem::directory_iterator(directory_))
      std::filesystem::remove_all(entry.path());
    // Bare pictures, so that the screens read back hold only what the door writes itself.
    WriteBytes("gamebrd.ans", "");
    WriteBytes("gamebrd.asc", "");

    session::DoorSession = session::DoorSessionRecord{};
    session::DoorSession.LocalMode = true;
    session::DoorSession.LocalEcho = true;
    session::DoorSession.ComPort = 0;
    session::DoorSession.AnsiGraphics = true;
    session::DoorSession.UserName = "Ann Lee";
    session::DoorSession.MinutesAllowed = 60;
    session::DoorSession.MinutesRemaining = 60;
    session::DoorSession.SessionStart = session::SecondsSinceMidnight();
    session::DoorSession.IdleSince = session::DoorSession.SessionStart;
    session::DoorConfig = session::DoorConfigRecord{};
    session::DoorConfig.DictionaryPath = "words.dic";
    Dictionary({"AN", "AT", "CAT", "CATS", "TA"});

    for (int g = 1; g <= store::GameCount; ++g) store::GameIndex[g] = store::EmptyGameIndexRecord(g);
    store::NewGameState();
    store::GameIndexRecord& game = store::GameIndex[1];
    game.PlayerNames[1] = "Ann Lee";
    game.PlayerNames[2] = "Bob Ray";
    game.Started = true;
    game.VoteStart[1] = game.VoteStart[2] = true;
    game.CurrentPlayer = "Ann Lee";
    store::Players[1].Name = "Ann Lee";
    store::Players[2].Name = "Bob Ray";
    store::PlayerCount = 2;
    Rack(1, "CATSXYZ");
    Rack(2, "EEEEEEE");
    store::Bag = "AAAAAAAAAAAAAAAAAAAA";
    store::SelectedGame = 1;
    store::PlayerPosition = 1;
    play::TurnTaken = false;
    play::PlayRejected = false;
  }

  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }

  // The dictionary file of the given words, listed in sorted order.
  static void Dictionary(std::initializer_list<std::string> words) {
    std::string bytes;
    for (const std::string& word : words) bytes += DictionaryRecord(word);
    WriteBytes("words.dic", bytes);
  }

  // Fills seat p's rack from the letters, slot by slot; a blank in letters leaves a slot empty.
  static void Rack(int p, const std::string& letters) {
    for (int s = 1; s <= store::RackSize; ++s) {
      const char c = s <= static_cast<int>(letters.size()) ? letters[s - 1] : ' ';
      store::Players[p].Rack[s] = c == ' ' ? "" : std::string(1, c);
    }
  }

  static std::string RackText(int p) {
    std::string text;
    for (int s = 1; s <= store::RackSize; ++s)
      text += store::Players[p].Rack[s].empty() ? "." : store::Players[p].Rack[s];
    return text;
  }

  // Writes the game and the index as they stand.
  static void Save() { store::SaveGame(1); }

  // The console output since the last call, as a terminal shows it.
  static Terminal Screen() {
    Terminal terminal;
    terminal.Feed(platform::testing::TakeConsoleOutput());
    return terminal;
  }

  std::filesystem::path previous_, directory_;
};

}  // namespace playfixture
