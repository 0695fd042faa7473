// Fixtures of the word tests: small dictionary files with their 16-byte records built by hand
// (a length byte, then the characters, zeros after them), tiles laid on the current board and
// its check as the move editor makes it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <fstream>
#include <string>
#include <vector>

#include "play/turn.h"
#include "play/validation.h"
#include "session/session.h"
#include "store/gamefile.h"

namespace wordfixture {

// One record: length byte, then the text, then zeros up to 16 bytes.
inline std::string Record(const std::string& text) {
  std::string record(16, '\0');
  record[0] = static_cast<char>(text.size());
  record.replace(1, text.size(), text);
  return record;
}

// A directory of this test process alone (tests run in parallel, from several build trees),
// removed when the process ends.
inline const std::string& FixtureDirectory() {
  struct Directory {
    std::filesystem::path Path;
    Directory() {
      std::random_device random;
      Path = std::filesystem::path(::testing::TempDir()) /
             ("lexicade-words-" + std::to_string(random()) + "-" + std::to_string(random()));
      std::filesystem::create_directories(Path);
    }
    ~Directory() {
      std::error_code ignored;
      std::filesystem::remove_all(Path, ignored);
    }
  };
  static const Directory directory;
  static const std::string path = directory.Path.string() + "/";
  return path;
}

// Writes the bytes as a file in the fixture directory and returns its path.
inline std::string WriteFile(const std::string& name, const std::string& bytes) {
  std::string path = FixtureDirectory() + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                 static_cast<long>(bytes.size()));
  return path;
}

// A dictionary of the given words, which the caller lists in sorted order.
inline std::string WriteDictionary(const std::string& name, const std::vector<std::string>& words) {
  std::string bytes;
  for (const std::string& w : words) bytes += Record(w);
  return WriteFile(name, bytes);
}

// One word of tiles on a test board: where it starts, across or down, and whose play it is
// (0 for the tiles of finished turns).
struct Tiles {
  int row, column;
  bool down;
  const char* word;
  int16_t placedBy;
};

// Lays the word's tiles from (row, column) across or down; placedBy marks them as this play's.
inline void Lay(int row, int column, bool down, const std::string& word, int16_t placedBy) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    store::BoardSquare& square = down ? store::CurrentGame.Board[row + i][column] : store::CurrentGame.Board[row][column + i];
    square.Letter = word.substr(i, 1);
    square.PlacedBy = placedBy;
  }
}

// Takes the premiums off every square, so that a test lays exactly the premiums it names.
inline void PlainBoard() {
  for (int r = 1; r <= store::BoardSize; ++r)
    for (int c = 1; c <= store::BoardSize; ++c) {
      store::CurrentGame.Board[r][c].LetterFactor = 1;
      store::CurrentGame.Board[r][c].DoubleWord = false;
      store::CurrentGame.Board[r][c].TripleWord = false;
    }
}

// The check the move editor's Enter makes of the current board, in the caller's name, its
// refusal shown as the game screen shows it; play::PlayRejected then tells whether it refused.
inline void ValidateBoard() {
  const play::PlayRefusal refusal = play::ValidatePlay(store::CurrentGame, session::DoorSession.UserName);
  play::PlayRejected = refusal.Refused();
  play::ShowPlayRefusal(refusal);
}

}  // namespace wordfixture
