// Fixtures of the game screen tests: a door directory of its own for each test (the current
// directory) with the board pictures, a local caller seated in a started game and a small
// dictionary; the files and the terminal that reads the screen back are those of tests/support.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "lobby/freshfiles.h"
#include "platform/testing.h"
#include "play/turn.h"
#include "session/config.h"
#include "session/session.h"
#include "session/textutil.h"
#include "store/gamefile.h"
#include "store/gameindex.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/terminal.h"
#include "tests/support/tileset.h"

namespace playfixture {

// One dictionary record: a length byte, the word, zeros up to 16 bytes.
inline std::string DictionaryRecord(const std::string& word) {
  std::string record(16, '\0');
  record[0] = static_cast<char>(word.size());
  record.replace(1, word.size(), word);
  return record;
}

// Each test runs in a fresh directory as a local caller, Ann Lee, seated first in game 1
// with Bob Ray; the game has started and it is Ann's turn. Nothing is on disk until Save().
class PlayTest : public support::ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    Fresh();
  }

  // Everything as at the start of a test: used again by each case of a table.
  void Fresh() {
    // A game finished by an earlier case stays remembered otherwise, among the rest.
    support::ResetDoorState();
    for (const auto& entry : std::filesystem::directory_iterator(Directory()))
      std::filesystem::remove_all(entry.path());
    // Bare pictures, so that the screens read back hold only what the door writes itself.
    support::WriteBytes("gamebrd.ans", "");
    support::WriteBytes("gamebrd.asc", "");

    support::LocalCaller("Ann Lee");
    session::DoorSession.ComPort = 0;
    session::DoorSession.AnsiGraphics = true;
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
    store::CurrentGame.Players[1].Name = "Ann Lee";
    store::CurrentGame.Players[2].Name = "Bob Ray";
    store::CurrentGame.PlayerCount = 2;
    Rack(1, "CATSXYZ");
    Rack(2, "EEEEEEE");
    store::CurrentGame.Bag = "AAAAAAAA";  // the set's other eight A's: every draw is an A
    store::SelectedGame = 1;
    store::PlayerPosition = 1;
    play::TurnTaken = false;
    play::PlayRejected = false;
  }

  // The dictionary file of the given words, listed in sorted order.
  static void Dictionary(std::initializer_list<std::string> words) {
    std::string bytes;
    for (const std::string& word : words) bytes += DictionaryRecord(word);
    support::WriteBytes("words.dic", bytes);
  }

  // Fills seat p's rack from the letters, slot by slot; a blank in letters leaves a slot empty.
  static void Rack(int p, const std::string& letters) {
    for (int s = 1; s <= store::RackSize; ++s) {
      const char c = s <= static_cast<int>(letters.size()) ? letters[s - 1] : ' ';
      store::CurrentGame.Players[p].Rack[s] = c == ' ' ? "" : std::string(1, c);
    }
  }

  static std::string RackText(int p) {
    std::string text;
    for (int s = 1; s <= store::RackSize; ++s)
      text += store::CurrentGame.Players[p].Rack[s].empty() ? "." : store::CurrentGame.Players[p].Rack[s];
    return text;
  }

  // Writes the game and the index as they stand, the rest of the tile set laid on the board.
  static void Save() {
    support::CompleteTileSet();
    store::SaveGame(1);
  }
};

}  // namespace playfixture
