// Fixtures of the lobby tests: a door directory of its own for each test (the current
// directory), a local caller, empty games, files read and written as raw bytes, and a small
// 80 x 25 terminal that shows what the caller's screen holds after the door's output.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "lobby/listings.h"
#include "platform/testing.h"
#include "session/config.h"
#include "session/session.h"
#include "session/textutil.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace lobbyfixture {

inline std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<long>(bytes.size()));
}

inline bool Exists(const std::string& name) { return std::filesystem::exists(name); }

// A 16-bit little-endian integer as two bytes.
inline std::string Int16(int value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// A length-prefixed string field of the given capacity, zeros after the text.
inline std::string Field(const std::string& text, std::size_t capacity) {
  std::string bytes(capacity + 1, '\0');
  bytes[0] = static_cast<char>(text.size());
  bytes.replace(1, text.size(), text);
  return bytes;
}

// What an ANSI terminal of 80 x 25 shows after the given output: cursor positioning, clear
// screen (which homes the cursor, as the PC's ANSI driver does), clear to end of line, line
// feed and carriage return; colour sequences change nothing that is read back here.
struct Terminal {
  std::vector<std::string> Rows = std::vector<std::string>(25, std::string(80, ' '));
  int Row = 0, Column = 0;

  void Feed(const std::string& output) {
    for (std::size_t i = 0; i < output.size(); ++i) {
      const char c = output[i];
      if (c == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < output.size() && !std::isalpha(static_cast<unsigned char>(output[end]))) ++end;
        if (end >= output.size()) return;
        const std::string args = output.substr(i + 2, end - i - 2);
        Control(output[end], args);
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
        Rows[Row][Column++] = c;
      }
    }
  }

  // Row r (1..25) without its trailing blanks.
  std::string Line(int r) const {
    std::string text = Rows[r - 1];
    return text.erase(text.find_last_not_of(' ') + 1);
  }

 private:
  void LineFeed() {
    if (Row == 24) {
      Rows.erase(Rows.begin());
      Rows.push_back(std::string(80, ' '));
    } else {
      ++Row;
    }
  }

  void Control(char command, const std::string& args) {
    if (command == 'H') {
      const std::size_t semi = args.find(';');
      const int r = args.empty() ? 1 : std::stoi(args.substr(0, semi));
      const int c = semi == std::string::npos ? 1 : std::stoi(args.substr(semi + 1));
      Row = std::clamp(r, 1, 25) - 1;
      Column = std::clamp(c, 1, 80) - 1;
    } else if (command == 'J') {
      Rows.assign(25, std::string(80, ' '));
      Row = Column = 0;
    } else if (command == 'K') {
      Rows[Row].replace(Column, 80 - Column, 80 - Column, ' ');
    }
  }
};

// Each test runs in a fresh directory as a local caller with nine empty games in memory.
class LobbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::Reset();
    previous_ = std::filesystem::current_path();
    directory_ = std::filesystem::temp_directory_path() /
                 ("lobby-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "-" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    std::filesystem::current_path(directory_);

    session::DoorSession = session::DoorSessionRecord{};
    session::DoorSession.LocalMode = true;
    session::DoorSession.LocalEcho = true;
    session::DoorSession.UserName = "Ann Lee";
    session::DoorSession.MinutesAllowed = 60;
    session::DoorSession.MinutesRemaining = 60;
    session::DoorSession.SessionStart = session::SecondsSinceMidnight();
    session::DoorSession.IdleSince = session::DoorSession.SessionStart;
    session::DoorConfig = session::DoorConfigRecord{};
    session::DoorConfig.MaxGamesPerPlayer = 3;
    session::DoorConfig.BulletinTitle = "The Test Board";
    for (int g = 1; g <= store::GameCount; ++g) store::GameIndex[g] = store::EmptyGameIndexRecord(g);
    store::NewGameState();
    lobby::MyGameCount = 0;
  }

  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }

  // Seats the names in game g, in memory, in both the index and the game state, with votes.
  static void Seat(int g, std::initializer_list<std::string> names,
                   std::initializer_list<bool> votes = {}) {
    store::GameIndexRecord& record = store::GameIndex[g];
    int p = 0;
    for (const std::string& name : names) {
      ++p;
      record.PlayerNames[p] = name;
      store::Players[p].Name = name;
    }
    store::PlayerCount = static_cast<int16_t>(p);
    p = 0;
    for (bool vote : votes) record.VoteStart[++p] = vote;
  }

  // The console output since the last call, as a terminal shows it.
  static Terminal Screen() {
    Terminal terminal;
    terminal.Feed(platform::testing::TakeConsoleOutput());
    return terminal;
  }

  std::filesystem::path previous_, directory_;
};

}  // namespace lobbyfixture
