// The current game state: the board, the players with their scores and racks, the bag, the
// scoring counters and the play history of the one game held in memory, and its file
// "GameFil.n" (one record of 7427 bytes) that LoadGame and SaveGame read and write whole.
#pragma once
#include <cstdint>
#include <string>
#include "store/indexrecord.h"

namespace store {

inline constexpr int BoardSize = 15;
inline constexpr int RackSize = 7;
inline constexpr int HistorySize = 100;
inline constexpr std::size_t GameFileRecordSize = 7427;

struct BoardSquare {
  std::string Letter;            // string[1]: empty, or the tile's letter A..Z
  int16_t LetterFactor = 1;
  int16_t SquareLetterFactor = 1;
  int16_t PlacedBy = 0;
  bool DoubleWord = false;
  bool TripleWord = false;
};

struct GamePlayer {
  std::string Name;                  // string[25]
  int16_t Score = 0;
  std::string Rack[RackSize + 1];    // slots 1..7, each string[1]: empty, A..Z or "?"
};

struct PlayRecord {
  uint8_t PlayNo = 0;
  std::string Word;        // string[15]; empty = not in use; "$" "#" "%" "^" codes
  int16_t Points = 0;
  std::string PlayerName;  // string[25]
  uint8_t KeyRow = 0;
  uint8_t KeyEndRow = 0;
  uint8_t KeyCol = 0;
  uint8_t KeyEndCol = 0;
};

// One game file's record, indexed from 1 as the game numbers its rows, columns, seats and
// entries.
struct GameFileRecord {
  BoardSquare Board[BoardSize + 1][BoardSize + 1];  // [row][column]
  GamePlayer Players[MaxPlayers + 1];
  int16_t PlayerCount = 0;
  std::string Bag;  // the TileBag
  int16_t PointsTally = 0;
  int16_t BonusCount = 0;
  PlayRecord History[HistorySize + 1];
  int16_t PlayNumber = 1;
};

// The current game: the one game held in memory.
extern GameFileRecord CurrentGame;
extern bool GameCompleted;
// Bit n set: the file of game n was saved or deleted during this call (for the call log).
extern uint16_t ChangedGames;
// Sets game's bit once the change just made to its files is on disk (when the group of changes
// it belongs to is committed), never for a change that was not saved.
void CountGameChanged(int game);

std::string GameFileName(int game);  // "GameFil." + n
// An unplayed game: the whole tile set in the bag, the premium squares laid, nobody seated.
GameFileRecord EmptyGameFileRecord();
void NewGameState();
void LoadGame(int game);
// False for a damaged game: the index tells of a game in the slot (a seated name, its start
// or its end) but the game's file is gone, or the file holds what no game can (a record of
// another length, premiums or letters out of place, the tile set not whole, a history out of
// order). Loaded, the first would read as an empty game that a save writes over what the index
// says, the second would be played as it is; callers refuse both instead.
bool GameFileLoadable(int game);
// The same check of a game file's bytes (a league's member sends them) for a game whose index
// says whether it is completed.
bool GameRecordHoldsAGame(const std::string& contents, bool completed);
void SaveGame(int game);
// Sets PlacedBy of all 225 squares to 0: the tiles of the turn become ordinary tiles.
void ClearPlacedBy(GameFileRecord& game);
// A code of the history (a pass, a discard, a concession) in the name of the player it was
// done by: the caller, or another (the nightly event's pass).
void AddHistoryCode(char code, const std::string& name);
// The same in a given game's history.
void AddHistoryCode(GameFileRecord& game, char code, const std::string& name);

}  // namespace store
