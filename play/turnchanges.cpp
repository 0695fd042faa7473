// The changes of a turn on a game as loaded: who may make them, what they do to the board,
// the racks, the bag, the history and the index record, and why they are refused.
#include "play/turnchanges.h"

#include <string>

#include "lobby/finalscores.h"
#include "lobby/gamechanges.h"
#include "store/gameindex.h"
#include "store/tiles.h"

namespace play {

namespace {

// Fewer tiles than a full rack left in the bag: no discards.
constexpr std::size_t MinimumBagForDiscard = 7;

using store::RefusedChange;

int SeatOf(const store::LoadedGame& game, const std::string& name) {
  return store::SeatOf(game.Index, name);
}

bool RackEmpty(const store::GamePlayer& player) {
  for (int s = 1; s <= store::RackSize; ++s) {
    if (!player.Rack[s].empty()) return false;
  }
  return true;
}

// The tiles the mover put down in this play: an emptied rack may have held fewer than seven
// (the bag ran short at its last refill and a player's leaving filled it again).
int TilesLaid(const store::GameFileRecord& file, int seat) {
  int laid = 0;
  for (int r = 1; r <= store::BoardSize; ++r) {
    for (int c = 1; c <= store::BoardSize; ++c) {
      const store::BoardSquare& square = file.Board[r][c];
      if (!square.Letter.empty() && square.PlacedBy == seat) ++laid;
    }
  }
  return laid;
}

// The premiums under the tiles on the board are used up: letter factors become 1 (a blank
// keeps 0), word premiums are cleared.
void CommitPremiums(store::GameFileRecord& file) {
  for (int r = 1; r <= store::BoardSize; ++r) {
    for (int c = 1; c <= store::BoardSize; ++c) {
      store::BoardSquare& square = file.Board[r][c];
      if (square.Letter.empty()) continue;
      if (square.LetterFactor != 0) square.LetterFactor = 1;
      square.DoubleWord = false;
      square.TripleWord = false;
    }
  }
}

// Credits an accepted play: the bonus for all seven tiles laid, the word points validation
// left in PointsTally and the premiums used up. True when bag and rack are both empty.
bool CreditPlay(store::GameFileRecord& file, int seat, int laid, const std::string& name) {
  store::GamePlayer& player = file.Players[seat];
  const bool rackEmpty = RackEmpty(player);
  if (laid == store::RackSize && file.Bag.size() >= static_cast<std::size_t>(store::RackSize)) {
    player.Score = static_cast<int16_t>(player.Score + BonusPoints);
    ++file.BonusCount;
    store::AddHistoryCode(file, '%', name);
  }
  player.Score = static_cast<int16_t>(player.Score + file.PointsTally);
  CommitPremiums(file);
  return file.Bag.empty() && rackEmpty;
}

}  // namespace

std::string MoveRefusal(const store::LoadedGame& game, const std::string& name) {
  if (game.Index.Completed) return GameCompletedText;
  if (SeatOf(game, name) == 0 || game.Index.CurrentPlayer != name) return NotYourTurnText;
  return "";
}

std::string PlayRefusalText(const PlayRefusal& refusal) {
  switch (refusal.Why) {
    case PlayRefused::No: return "";
    case PlayRefused::Completed: return GameCompletedText;
    case PlayRefused::NotYourTurn: return NotYourTurnText;
    case PlayRefused::OffLine: return "Letters must ALL be placed in the same Column or Row!";
    case PlayRefused::MisplacedTile: return "The Tile " + refusal.Word + " is MisPlaced!";
    case PlayRefused::NotConnected:
      return "The word " + refusal.Word +
             " is either NOT connected to any other word OR is NOT covering the center square!";
    case PlayRefused::NotInDictionary:
      return "The word " + refusal.Word + " was not found in the Dictionary.";
  }
  return "";
}

store::GameChange PassChange(const store::LoadedGame& game, const std::string& name) {
  if (const std::string why = MoveRefusal(game, name); !why.empty()) return RefusedChange(game, why);
  store::GameChange change{game, ""};
  change.Game.Index.Passed[SeatOf(game, name)] = true;
  store::AddHistoryCode(change.Game.File, '$', name);
  return change;
}

store::GameChange DiscardChange(const store::LoadedGame& game, const std::string& name,
                                const std::string& tiles) {
  if (const std::string why = MoveRefusal(game, name); !why.empty()) return RefusedChange(game, why);
  if (game.File.Bag.size() < MinimumBagForDiscard) return RefusedChange(game, FewTilesText);
  store::GameChange change{game, ""};
  store::GamePlayer& player = change.Game.File.Players[SeatOf(game, name)];
  for (char tile : tiles) {
    int slot = 1;
    while (slot <= store::RackSize && player.Rack[slot] != std::string(1, tile)) ++slot;
    if (slot > store::RackSize)
      return RefusedChange(game, std::string("There is no ") + tile + " on the rack to Discard!");
    // Back to the end of the bag at once: a discarded tile may be drawn again at the refill.
    change.Game.File.Bag += player.Rack[slot];
    player.Rack[slot].clear();
  }
  store::AddHistoryCode(change.Game.File, '#', name);
  return change;
}

PlayOutcome PlayChange(const store::LoadedGame& game, const std::string& name) {
  PlayOutcome outcome;
  outcome.Change.Game = game;
  if (game.Index.Completed) outcome.Refusal = {PlayRefused::Completed, ""};
  else if (!MoveRefusal(game, name).empty()) outcome.Refusal = {PlayRefused::NotYourTurn, ""};
  else outcome.Refusal = ValidatePlay(outcome.Change.Game.File, name);
  if (outcome.Refusal.Refused()) {
    outcome.Change = RefusedChange(game, PlayRefusalText(outcome.Refusal));
    return outcome;
  }
  const int seat = SeatOf(game, name);
  store::LoadedGame& played = outcome.Change.Game;
  // The turn's move is this play, whatever pass was marked before it (and undone).
  played.Index.Passed[seat] = false;
  outcome.TilesLaid = TilesLaid(played.File, seat);
  if (outcome.TilesLaid > 0) outcome.PlayedOut = CreditPlay(played.File, seat, outcome.TilesLaid, name);
  return outcome;
}

bool LayTile(store::GameFileRecord& file, int seat, int row, int column, const std::string& letter) {
  if (row < 1 || row > store::BoardSize || column < 1 || column > store::BoardSize) return false;
  if (seat < 1 || seat > store::MaxPlayers) return false;
  store::BoardSquare& square = file.Board[row][column];
  if (!square.Letter.empty()) return false;
  store::GamePlayer& player = file.Players[seat];
  int slot = 1;
  while (slot <= store::RackSize && player.Rack[slot] != letter) ++slot;
  const bool blank = slot > store::RackSize;
  if (blank) {
    slot = 1;
    while (slot <= store::RackSize && player.Rack[slot] != "?") ++slot;
    if (slot > store::RackSize) return false;
  }
  player.Rack[slot].clear();
  square.Letter = letter;
  square.PlacedBy = static_cast<int16_t>(seat);
  square.SquareLetterFactor = square.LetterFactor;
  if (blank) square.LetterFactor = 0;
  return true;
}

bool TileKeepsLine(const store::GameFileRecord& file, int seat, int row, int column) {
  int count = 0, firstRow = 0, firstColumn = 0;
  bool oneRow = true, oneColumn = true;
  for (int r = 1; r <= store::BoardSize; ++r) {
    for (int c = 1; c <= store::BoardSize; ++c) {
      const store::BoardSquare& square = file.Board[r][c];
      if (square.Letter.empty() || square.PlacedBy != seat) continue;
      if (count++ == 0) {
        firstRow = r;
        firstColumn = c;
      }
      oneRow = oneRow && r == firstRow;
      oneColumn = oneColumn && c == firstColumn;
    }
  }
  if (count == 0) return true;
  if (count == 1) return row == firstRow || column == firstColumn;
  return (oneRow && row == firstRow) || (oneColumn && column == firstColumn);
}

store::GameChange EndTurnChange(const store::LoadedGame& game, const std::string& name,
                                const std::string& date) {
  if (const std::string why = MoveRefusal(game, name); !why.empty()) return RefusedChange(game, why);
  const int seat = SeatOf(game, name);
  store::GameChange change{game, ""};
  store::LoadedGame& ended = change.Game;
  if (ended.File.Bag.empty() && RackEmpty(ended.File.Players[seat])) {
    // The mover went out: the game ends with this turn, and nobody draws or moves again.
    lobby::DateTurn(ended, seat, date);
    lobby::ApplyFinalScores(ended.File, seat);
    ended.Index.Completed = true;
    return change;
  }
  lobby::CloseTurn(ended, seat, name, date);
  return change;
}

}  // namespace play
