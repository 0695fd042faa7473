// The current game held in memory and its file of one 7427-byte record: the empty game with
// its premium squares, whole-record loads and saves, and the code entries of the history.
#include "store/gamefile.h"

#include <cstring>

#include "platform/doorfiles.h"
#include "platform/dos.h"
#include "session/session.h"
#include "session/textutil.h"
#include "store/gameindex.h"
#include "store/tiles.h"

namespace store {

BoardSquare Board[BoardSize + 1][BoardSize + 1];
GamePlayer Players[MaxPlayers + 1];
int16_t PlayerCount = 0;
std::string Bag;
int16_t PointsTally = 0;
int16_t BonusCount = 0;
PlayRecord History[HistorySize + 1];
int16_t PlayNumber = 1;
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

}  // namespace

std::string GameFileName(int game) { return "GameFil." + std::to_string(game); }

void NewGameState() {
  GameCompleted = false;
  PlayerCount = 0;
  PlayNumber = 1;
  BonusCount = 0;
  PointsTally = 0;
  for (int k = 1; k <= MaxPlayers; ++k) Players[k] = GamePlayer{};
  platform::Randomize();
  Bag = TileDistribution;
  for (int r = 1; r <= BoardSize; ++r)
    for (int c = 1; c <= BoardSize; ++c) Board[r][c] = BoardSquare{};
  for (Cell cell : TripleWordSquares) Board[cell.Row][cell.Col].TripleWord = true;
  for (Cell cell : DoubleWordSquares) Board[cell.Row][cell.Col].DoubleWord = true;
  for (Cell cell : TripleLetterSquares) Board[cell.Row][cell.Col].LetterFactor = 3;
  for (Cell cell : DoubleLetterSquares) Board[cell.Row][cell.Col].LetterFactor = 2;
  for (int i = 1; i <= HistorySize; ++i) History[i] = PlayRecord{};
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
  if (contents.size() < GameFileRecordSize) platform::RunError(platform::ErrDiskRead);
  const auto* bytes = reinterpret_cast<const uint8_t*>(contents.data());
  int16_t count = GetInt16(bytes + PlayerCountAt);
  // No game has more than four seats; a larger or negative count is a damaged file.
  if (count < 0 || count > MaxPlayers) platform::RunError(platform::ErrDiskRead);

  GameCompleted = GameIndex[game].Completed;
  PlayerCount = count;
  PlayNumber = GetInt16(bytes + PlayNumberAt);
  for (int k = 1; k <= PlayerCount; ++k) Players[k] = DecodePlayer(bytes + PlayerAt(k));
  Bag = GetString(bytes + BagAt, BagWidth);
  BonusCount = GetInt16(bytes + BonusCountAt);
  PointsTally = GetInt16(bytes + PointsTallyAt);
  for (int r = 1; r <= BoardSize; ++r)
    for (int c = 1; c <= BoardSize; ++c) Board[r][c] = DecodeSquare(bytes + SquareAt(r, c));
  for (int i = 1; i <= HistorySize; ++i) History[i] = DecodePlay(bytes + PlayAt(i));
}

bool GameFileLoadable(int game) {
  if (!IsGameNumber(game)) return false;
  return IsEmptySlot(game) || platform::FileExists(GameFileName(game));
}

namespace {
void MarkGameChanged(int game) { ChangedGames = static_cast<uint16_t>(ChangedGames | (1u << game)); }
}  // namespace

void CountGameChanged(int game) {
  if (IsGameNumber(game)) platform::WhenFileChangesCommitted(MarkGameChanged, game);
}

void SaveGame(int game) {
  if (!IsGameNumber(game)) return;
  static uint8_t bytes[GameFileRecordSize];
  std::memset(bytes, 0, sizeof bytes);
  int count = PlayerCount < 0 ? 0 : (PlayerCount > MaxPlayers ? MaxPlayers : PlayerCount);
  PutInt16(bytes + PlayerCountAt, PlayerCount);
  PutInt16(bytes + PlayNumberAt, PlayNumber);
  for (int k = 1; k <= count; ++k) EncodePlayer(Players[k], bytes + PlayerAt(k));
  PutString(bytes + BagAt, Bag, BagWidth);
  PutInt16(bytes + BonusCountAt, BonusCount);
  PutInt16(bytes + PointsTallyAt, PointsTally);
  for (int r = 1; r <= BoardSize; ++r)
    for (int c = 1; c <= BoardSize; ++c) EncodeSquare(Board[r][c], bytes + SquareAt(r, c));
  for (int i = 1; i <= HistorySize; ++i) EncodePlay(History[i], bytes + PlayAt(i));
  int rc = platform::SaveFileAtomic(GameFileName(game), bytes, sizeof bytes);
  if (rc != 0) platform::RunError(rc);
  CountGameChanged(game);
  GameIndex[game].Completed = GameCompleted;
  SaveGameIndex();
}

void AddHistoryCode(char code) { AddHistoryCode(code, session::DoorSession.UserName); }

void AddHistoryCode(char code, const std::string& name) {
  for (int i = 1; i <= HistorySize; ++i) {
    if (!History[i].Word.empty()) continue;
    History[i].Word = std::string(1, code);
    History[i].PlayNo = static_cast<uint8_t>(PlayNumber & 0xFF);
    History[i].PlayerName = name;
    return;
  }
}

}  // namespace store
