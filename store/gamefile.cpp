// The current game held in memory and its file of one 7427-byte record: the empty game with
// its premium squares, whole-record loads and saves, and the code entries of the history.
#include "store/gamefile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/doorfiles.h"
#include "platform/dos.h"
#include "session/textutil.h"
#include "store/gameindex.h"
#include "store/tiles.h"

namespace store {

GameFileRecord CurrentGame;
bool GameCompleted = false;
uint16_t ChangedGames = 0;

namespace {

constexpr std::size_t NameWidth = 25;
constexpr std::size_t WordWidth = 15;
constexpr std::size_t BagWidth = 100;

constexpr std::size_t SquareSize = 10;
constexpr std::size_t PlayerSize = 42;
constexpr std::size_t PlaySize = 49;

constexpr std::size_t BoardAt = 0;
constexpr std::size_t PlayersAt = 2250;
constexpr std::size_t PlayerCountAt = 2418;
constexpr std::size_t BagAt = 2420;
constexpr std::size_t PointsTallyAt = 2521;
constexpr std::size_t BonusCountAt = 2523;
constexpr std::size_t HistoryAt = 2525;
constexpr std::size_t PlayNumberAt = 7425;

static_assert(BoardAt + BoardSize * BoardSize * SquareSize == PlayersAt);
static_assert(PlayersAt + MaxPlayers * PlayerSize == PlayerCountAt);
static_assert(BagAt + BagWidth + 1 == PointsTallyAt);
static_assert(HistoryAt + HistorySize * PlaySize == PlayNumberAt);
static_assert(PlayNumberAt + 2 == GameFileRecordSize);

struct Cell { int Row, Col; };

constexpr Cell TripleWordSquares[] = {{1, 1}, {1, 8}, {1, 15}, {8, 1}, {8, 15}, {15, 1}, {15, 8}, {15, 15}};
constexpr Cell DoubleWordSquares[] = {{2, 2},   {2, 14},  {3, 3},   {3, 13}, {4, 4},   {4, 12},
                                      {5, 5},   {5, 11},  {8, 8},   {11, 5}, {11, 11}, {12, 4},
                                      {12, 12}, {13, 3},  {13, 13}, {14, 2}, {14, 14}};
constexpr Cell TripleLetterSquares[] = {{2, 6},   {2, 10}, {6, 2},   {6, 6},  {6, 10},  {6, 14},
                                        {10, 2},  {10, 6}, {10, 10}, {10, 14}, {14, 6}, {14, 10}};
constexpr Cell DoubleLetterSquares[] = {{1, 4},  {1, 12}, {3, 7},  {3, 9},  {4, 1},   {4, 8},
                                        {4, 15}, {7, 3},  {7, 7},  {7, 9},  {7, 13},  {8, 4},
                                        {8, 12}, {9, 3},  {9, 7},  {9, 9},  {9, 13},  {12, 1},
                                        {12, 8}, {12, 15}, {13, 7}, {13, 9}, {15, 4}, {15, 12}};

std::size_t SquareAt(int row, int col) { return BoardAt + (row - 1) * 150 + (col - 1) * SquareSize; }
std::size_t PlayerAt(int k) { return PlayersAt + (k - 1) * PlayerSize; }
std::size_t PlayAt(int i) { return HistoryAt + (i - 1) * PlaySize; }

void EncodeSquare(const BoardSquare& square, uint8_t* at) {
  PutString(at, square.Letter, 1);
  PutInt16(at + 2, square.LetterFactor);
  PutInt16(at + 4, square.SquareLetterFactor);
  PutInt16(at + 6, square.PlacedBy);
  at[8] = square.DoubleWord ? 1 : 0;
  at[9] = square.TripleWord ? 1 : 0;
}

BoardSquare DecodeSquare(const uint8_t* at) {
  BoardSquare square;
  square.Letter = GetString(at, 1);
  square.LetterFactor = GetInt16(at + 2);
  square.SquareLetterFactor = GetInt16(at + 4);
  square.PlacedBy = GetInt16(at + 6);
  square.DoubleWord = at[8] != 0;
  square.TripleWord = at[9] != 0;
  return square;
}

void EncodePlayer(const GamePlayer& player, uint8_t* at) {
  PutString(at, player.Name, NameWidth);
  PutInt16(at + 26, player.Score);
  for (int s = 1; s <= RackSize; ++s) PutString(at + 28 + (s - 1) * 2, player.Rack[s], 1);
}

GamePlayer DecodePlayer(const uint8_t* at) {
  GamePlayer player;
  player.Name = session::SafeText(GetString(at, NameWidth));  // shown to every player
  player.Score = GetInt16(at + 26);
  for (int s = 1; s <= RackSize; ++s) player.Rack[s] = GetString(at + 28 + (s - 1) * 2, 1);
  return player;
}

void EncodePlay(const PlayRecord& play, uint8_t* at) {
  at[0] = play.PlayNo;
  PutString(at + 1, play.Word, WordWidth);
  PutInt16(at + 17, play.Points);
  PutString(at + 19, play.PlayerName, NameWidth);
  at[45] = play.KeyRow;
  at[46] = play.KeyEndRow;
  at[47] = play.KeyCol;
  at[48] = play.KeyEndCol;
}

PlayRecord DecodePlay(const uint8_t* at) {
  PlayRecord play;
  play.PlayNo = at[0];
  play.Word = GetString(at + 1, WordWidth);
  play.Points = GetInt16(at + 17);
  play.PlayerName = session::SafeText(GetString(at + 19, NameWidth));
  play.KeyRow = at[45];
  play.KeyEndRow = at[46];
  play.KeyCol = at[47];
  play.KeyEndCol = at[48];
  return play;
}

bool IsGameNumber(int game) { return game >= 1 && game <= GameCount; }

// ---- What a game can hold -----------------------------------------------------------------
// A file that holds anything else was damaged or made by hand: it is refused whole, never
// played, since its factors, flags and letters would reach the scoring and the screens.

struct Premium {
  int16_t LetterFactor = 1;
  bool DoubleWord = false;
  bool TripleWord = false;
};

// The premiums of an unused board, square by square, as NewGameState lays them.
struct PremiumLayout {
  Premium At[BoardSize + 1][BoardSize + 1];
  PremiumLayout() {
    for (Cell cell : TripleWordSquares) At[cell.Row][cell.Col].TripleWord = true;
    for (Cell cell : DoubleWordSquares) At[cell.Row][cell.Col].DoubleWord = true;
    for (Cell cell : TripleLetterSquares) At[cell.Row][cell.Col].LetterFactor = 3;
    for (Cell cell : DoubleLetterSquares) At[cell.Row][cell.Col].LetterFactor = 2;
  }
};

const PremiumLayout& Layout() {
  static const PremiumLayout layout;
  return layout;
}

constexpr int MaxLetterValue = 10;
constexpr int MaxLetterFactor = 3;
// Three triple-word squares are the most that one line of the board holds.
constexpr int MaxWordFactor = 27;
// No word of the board can score more: every letter worth the most, on a triple letter.
constexpr int MaxWordPoints = BoardSize * MaxLetterValue * MaxLetterFactor * MaxWordFactor;
static_assert(MaxWordPoints <= INT16_MAX);

bool IsLetter(uint8_t c) { return c >= 'A' && c <= 'Z'; }
bool IsTile(uint8_t c) { return IsLetter(c) || c == '?'; }

// A string field of capacity 1 (a square's letter, a rack slot): empty, or one character that
// passes the test. The character itself, or 0 when empty; -1 when the field cannot be.
template <typename Test>
int OneCharacter(const uint8_t* at, Test test) {
  if (at[0] > 1) return -1;
  if (at[0] == 0) return 0;
  return test(at[1]) ? at[1] : -1;
}

// The most a player can lose at the end: the value of the seven costliest tiles of the set,
// left on the rack when another player goes out.
int MostValueOnARack() {
  std::string tiles = TileDistribution;
  int values[128] = {};
  int count = 0;
  for (char t : tiles) values[count++] = std::stoi(LetterValue(std::string(1, t)));
  std::sort(values, values + count, [](int a, int b) { return a > b; });
  int most = 0;
  for (int i = 0; i < RackSize; ++i) most += values[i];
  return most;
}

bool SquaresHoldAGame(const uint8_t* bytes, int players, bool completed, int tally[256],
                      int& tilesOnBoard) {
  for (int r = 1; r <= BoardSize; ++r) {
    for (int c = 1; c <= BoardSize; ++c) {
      const uint8_t* at = bytes + SquareAt(r, c);
      const int letter = OneCharacter(at, IsLetter);
      const int16_t factor = GetInt16(at + 2);
      const int16_t saved = GetInt16(at + 4);
      const int16_t placedBy = GetInt16(at + 6);
      const bool doubleWord = at[8] != 0, tripleWord = at[9] != 0;
      if (letter < 0 || saved < 1 || saved > MaxLetterFactor) return false;
      if (letter == 0) {
        // An empty square keeps its premiums until a tile of a finished turn covers it.
        const Premium& premium = Layout().At[r][c];
        if (factor != premium.LetterFactor || doubleWord != premium.DoubleWord ||
            tripleWord != premium.TripleWord || placedBy != 0)
          return false;
        continue;
      }
      // A covered square's premiums are used up: 1, or 0 under a blank.
      if ((factor != 0 && factor != 1) || doubleWord || tripleWord) return false;
      // Marks of the turn's tiles are kept only by the game that play ended.
      if (placedBy < 0 || placedBy > players || (placedBy != 0 && !completed)) return false;
      ++tally[factor == 0 ? '?' : letter];
      ++tilesOnBoard;
    }
  }
  return true;
}

bool PlayersHoldAGame(const uint8_t* bytes, int players, int tally[256]) {
  static const int lowestScore = -MostValueOnARack();
  for (int k = 1; k <= players; ++k) {
    const uint8_t* at = bytes + PlayerAt(k);
    if (GetInt16(at + 26) < lowestScore) return false;
    for (int s = 1; s <= RackSize; ++s) {
      const int tile = OneCharacter(at + 28 + (s - 1) * 2, IsTile);
      if (tile < 0) return false;
      if (tile != 0) ++tally[tile];
    }
  }
  return true;
}

// A word's position keys: the square after its last letter (16 past the edge) along its line,
// and the square that ended the scan.
bool KeysFitAWord(const PlayRecord& play) {
  const int length = static_cast<int>(play.Word.size());
  const auto onBoard = [](int n) { return n >= 1 && n <= BoardSize; };
  const auto after = [&](int n) { return n - length >= 1 && n <= BoardSize + 1; };
  const bool down = play.KeyCol == play.KeyEndCol && onBoard(play.KeyCol) && after(play.KeyRow) &&
                    onBoard(play.KeyEndRow);
  const bool across = play.KeyRow == play.KeyEndRow && onBoard(play.KeyRow) && after(play.KeyCol) &&
                      onBoard(play.KeyEndCol);
  return down || across;
}

bool HistoryHoldsAGame(const uint8_t* bytes, int& bonuses) {
  bool ended = false;
  for (int i = 1; i <= HistorySize; ++i) {
    const uint8_t* at = bytes + PlayAt(i);
    if (at[1] > WordWidth) return false;
    const PlayRecord play = DecodePlay(at);
    if (play.Word.empty()) {
      ended = true;  // the history has no gaps: what follows is unused
      continue;
    }
    if (ended) return false;
    if (play.Word.size() == 1) {
      const bool code = std::string("$#%^").find(play.Word[0]) != std::string::npos;
      if (!code || play.Points != 0 || play.KeyRow != 0 || play.KeyEndRow != 0 ||
          play.KeyCol != 0 || play.KeyEndCol != 0)
        return false;
      if (play.Word[0] == '%') ++bonuses;
      continue;
    }
    for (char c : play.Word)
      if (!IsLetter(static_cast<uint8_t>(c))) return false;
    if (play.Points < 0 || play.Points > MaxWordPoints || !KeysFitAWord(play)) return false;
  }
  return true;
}

// The record's PointsTally is not checked: it is worked out afresh by every play before it is
// read, and only written back.
bool RecordHoldsAGame(const std::string& contents, bool completed) {
  if (contents.size() != GameFileRecordSize) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(contents.data());
  const int16_t players = GetInt16(bytes + PlayerCountAt);
  if (players < 0 || players > MaxPlayers) return false;
  if (GetInt16(bytes + PlayNumberAt) < 1) return false;
  int tally[256] = {};
  int tilesOnBoard = 0;
  if (!SquaresHoldAGame(bytes, players, completed, tally, tilesOnBoard)) return false;
  if (!PlayersHoldAGame(bytes, players, tally)) return false;
  if (bytes[BagAt] > BagWidth) return false;
  for (std::size_t i = 1; i <= bytes[BagAt]; ++i) {
    if (!IsTile(bytes[BagAt + i])) return false;
    ++tally[bytes[BagAt + i]];
  }
  // Every tile of the set is in one place, on the board, in a rack or in the bag.
  int set[256] = {};
  for (const char* t = TileDistribution; *t != '\0'; ++t) ++set[static_cast<uint8_t>(*t)];
  for (int t = 0; t < 256; ++t)
    if (tally[t] != set[t]) return false;
  int bonuses = 0;
  if (!HistoryHoldsAGame(bytes, bonuses)) return false;
  // Each bonus is recorded, unless the history was full, and was paid for tiles now on the board.
  const int16_t bonusCount = GetInt16(bytes + BonusCountAt);
  return bonusCount >= bonuses && bonusCount <= tilesOnBoard;
}

}  // namespace

std::string GameFileName(int game) { return "GameFil." + std::to_string(game); }

GameFileRecord EmptyGameFileRecord() {
  GameFileRecord game;
  game.Bag = TileDistribution;
  for (Cell cell : TripleWordSquares) game.Board[cell.Row][cell.Col].TripleWord = true;
  for (Cell cell : DoubleWordSquares) game.Board[cell.Row][cell.Col].DoubleWord = true;
  for (Cell cell : TripleLetterSquares) game.Board[cell.Row][cell.Col].LetterFactor = 3;
  for (Cell cell : DoubleLetterSquares) game.Board[cell.Row][cell.Col].LetterFactor = 2;
  return game;
}

void NewGameState() {
  GameCompleted = false;
  platform::Randomize();
  CurrentGame = EmptyGameFileRecord();
}

void LoadGame(int game) {
  if (!IsGameNumber(game)) return;
  std::string contents;
  int rc = platform::ReadRecordFile(GameFileName(game), contents, GameFileRecordSize);
  // A game nobody has joined yet has no file and reads as the empty game already in memory.
  // Any other failure is fatal, so that a game that is there but unreadable is never taken
  // for empty and saved over.
  if (rc == platform::ErrFileNotFound) return;
  if (rc != 0) platform::RunError(rc);
  // The commands refuse a damaged game before they load it (GameFileLoadable); one met here
  // all the same stops the door rather than be played.
  if (!RecordHoldsAGame(contents, GameIndex[game].Completed)) platform::RunError(platform::ErrDiskRead);
  const auto* bytes = reinterpret_cast<const uint8_t*>(contents.data());
  const int16_t count = GetInt16(bytes + PlayerCountAt);

  GameCompleted = GameIndex[game].Completed;
  CurrentGame.PlayerCount = count;
  CurrentGame.PlayNumber = GetInt16(bytes + PlayNumberAt);
  for (int k = 1; k <= CurrentGame.PlayerCount; ++k) CurrentGame.Players[k] = DecodePlayer(bytes + PlayerAt(k));
  CurrentGame.Bag = GetString(bytes + BagAt, BagWidth);
  CurrentGame.BonusCount = GetInt16(bytes + BonusCountAt);
  CurrentGame.PointsTally = GetInt16(bytes + PointsTallyAt);
  for (int r = 1; r <= BoardSize; ++r)
    for (int c = 1; c <= BoardSize; ++c) CurrentGame.Board[r][c] = DecodeSquare(bytes + SquareAt(r, c));
  for (int i = 1; i <= HistorySize; ++i) CurrentGame.History[i] = DecodePlay(bytes + PlayAt(i));
}

bool GameFileLoadable(int game) {
  if (!IsGameNumber(game)) return false;
  std::string contents;
  const int rc = platform::ReadWholeFile(GameFileName(game), contents);
  if (rc == platform::ErrFileNotFound) return IsEmptySlot(game);
  if (rc != 0) platform::RunError(rc);  // as LoadGame: an unreadable game is no empty one
  return RecordHoldsAGame(contents, GameIndex[game].Completed);
}

namespace {
void MarkGameChanged(int game) { ChangedGames = static_cast<uint16_t>(ChangedGames | (1u << game)); }
}  // namespace

void CountGameChanged(int game) {
  if (IsGameNumber(game)) platform::WhenFileChangesCommitted(MarkGameChanged, game);
}

bool GameRecordHoldsAGame(const std::string& contents, bool completed) {
  return RecordHoldsAGame(contents, completed);
}

void SaveGame(int game) {
  if (!IsGameNumber(game)) return;
  static uint8_t bytes[GameFileRecordSize];
  std::memset(bytes, 0, sizeof bytes);
  int count = CurrentGame.PlayerCount < 0 ? 0 : (CurrentGame.PlayerCount > MaxPlayers ? MaxPlayers : CurrentGame.PlayerCount);
  PutInt16(bytes + PlayerCountAt, CurrentGame.PlayerCount);
  PutInt16(bytes + PlayNumberAt, CurrentGame.PlayNumber);
  for (int k = 1; k <= count; ++k) EncodePlayer(CurrentGame.Players[k], bytes + PlayerAt(k));
  PutString(bytes + BagAt, CurrentGame.Bag, BagWidth);
  PutInt16(bytes + BonusCountAt, CurrentGame.BonusCount);
  PutInt16(bytes + PointsTallyAt, CurrentGame.PointsTally);
  for (int r = 1; r <= BoardSize; ++r)
    for (int c = 1; c <= BoardSize; ++c) EncodeSquare(CurrentGame.Board[r][c], bytes + SquareAt(r, c));
  for (int i = 1; i <= HistorySize; ++i) EncodePlay(CurrentGame.History[i], bytes + PlayAt(i));
  int rc = platform::SaveFileAtomic(GameFileName(game), bytes, sizeof bytes);
  if (rc != 0) platform::RunError(rc);
  CountGameChanged(game);
  GameIndex[game].Completed = GameCompleted;
  SaveGameIndex();
}

void ClearPlacedBy(GameFileRecord& game) {
  for (int r = 1; r <= BoardSize; ++r)
    for (int c = 1; c <= BoardSize; ++c) game.Board[r][c].PlacedBy = 0;
}

void AddHistoryCode(char code, const std::string& name) { AddHistoryCode(CurrentGame, code, name); }

void AddHistoryCode(GameFileRecord& game, char code, const std::string& name) {
  for (int i = 1; i <= HistorySize; ++i) {
    if (!game.History[i].Word.empty()) continue;
    game.History[i].Word = std::string(1, code);
    game.History[i].PlayNo = static_cast<uint8_t>(game.PlayNumber & 0xFF);
    game.History[i].PlayerName = name;
    return;
  }
}

}  // namespace store
