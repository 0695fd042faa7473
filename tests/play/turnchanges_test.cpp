// The changes of a turn driven with no screen at all: which moves are refused and with what,
// and what a pass, a discard, a play and the end of a turn leave in the game, field by field.
#include "play/turnchanges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "session/config.h"
#include "session/session.h"
#include "store/gamechange.h"
#include "store/gamefile.h"
#include "tests/play/wordfixture.h"
#include "tests/support/doorstate.h"

namespace {

// Drives the change functions of a turn on a LoadedGame built in memory and checks the game each
// one hands back. The path is the one a turn takes: LayTile puts tiles on the board from a rack,
// PlayChange, PassChange or DiscardChange makes the move, and EndTurnChange, fed the game that
// move returned, draws tiles and passes the turn or completes the game. A refused change carries
// its text and a game that must read the same as the one given, which Picture checks by turning
// both into strings. Only the dictionary path and a few globals watched by one test live outside
// the game.
const std::string Ann = "Ann Lee";
const std::string Bob = "Bob Ray";
const std::string Date = "12/25/2026 10:30";

// A tile to lay for a play: where, and its letter.
struct Tile {
  int row, column;
  const char* letter;
};

// Single scenarios work on the member Game. The table tests build a new game with Fresh for each
// case, because SetUp runs once per test and not once per case.
class TurnChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetDoorState();
    // The word list is kept small so that a refusal has one cause: CAT, CATS and PLAYERS can be
    // played, while CAX and AX are missing and must be refused. WriteDictionary writes the words
    // in the order given, so keep them sorted when adding one.
    session::DoorConfig.DictionaryPath =
        wordfixture::WriteDictionary("turnchanges.dic", {"AN", "AT", "CAT", "CATS", "PLAYERS", "TA"});
    Game = Fresh();
  }

  // Game 1 started by Ann and Bob, Ann to play from CATSXYZ, Bob holding EEEEEEE, eight A's
  // in the bag: every draw is an A. Nothing is held in memory or on disk.
  static store::LoadedGame Fresh() {
    store::LoadedGame game;
    game.Number = 1;
    game.Index = store::EmptyGameIndexRecord(1);
    game.Index.PlayerNames[1] = Ann;
    game.Index.PlayerNames[2] = Bob;
    game.Index.Started = true;
    game.Index.VoteStart[1] = game.Index.VoteStart[2] = true;
    game.Index.CurrentPlayer = Ann;
    game.File = store::EmptyGameFileRecord();
    game.File.Players[1].Name = Ann;
    game.File.Players[2].Name = Bob;
    game.File.PlayerCount = 2;
    SetRack(game, 1, "CATSXYZ");
    SetRack(game, 2, "EEEEEEE");
    // Eight tiles is enough for a discard, which needs seven, and for the seven-tile bonus. With
    // one letter throughout, the racks expected after a draw do not depend on which tile is drawn.
    game.File.Bag = "AAAAAAAA";
    return game;
  }

  // Rack slots count from 1 and the string from 0, hence s - 1. A space, or a string shorter than
  // the rack, leaves the slot empty: "CAT SXY" fills slots 1 to 3 and 5 to 7, and "QE" fills only
  // the first two.
  static void SetRack(store::LoadedGame& game, int seat, const std::string& letters) {
    for (int s = 1; s <= store::RackSize; ++s)
      game.File.Players[seat].Rack[s] = s <= static_cast<int>(letters.size()) && letters[s - 1] != ' '
                                            ? std::string(1, letters[s - 1])
                                            : "";
  }

  // A dot stands for an empty slot, so the text keeps positions and not just letters. Tests can
  // then tell a tile drawn into a gap from a rack that was closed up.
  static std::string RackText(const store::LoadedGame& game, int seat) {
    std::string text;
    for (int s = 1; s <= store::RackSize; ++s)
      text += game.File.Players[seat].Rack[s].empty() ? "." : game.File.Players[seat].Rack[s];
    return text;
  }

  // Lays Ann's tiles from her rack, as the move editor does.
  static void Lay(store::LoadedGame& game, const std::vector<Tile>& tiles) {
    // The tiles go to seat 1 whoever the test later names as mover. ASSERT_TRUE returns from this
    // helper only: the test is marked failed, but its remaining lines still run.
    for (const Tile& t : tiles) ASSERT_TRUE(play::LayTile(game.File, 1, t.row, t.column, t.letter));
  }

  // All a change may touch, as text: two games that read alike are alike for these tests.
  static std::string Picture(const store::LoadedGame& game) {
    // The refusal tests compare nothing but this text. A field that a change starts to write must
    // be added here, or writing it during a refusal would go unnoticed.
    std::string text;
    for (int r = 1; r <= store::BoardSize; ++r)
      for (int c = 1; c <= store::BoardSize; ++c) {
        const store::BoardSquare& s = game.File.Board[r][c];
        // A square reads as letter, letter factor, seat that laid it and word premiums. The empty
        // centre gives ".10d", and after Ann lays an A there it gives "A11d".
        text += (s.Letter.empty() ? "." : s.Letter) + std::to_string(s.LetterFactor) +
                std::to_string(s.PlacedBy) + (s.DoubleWord ? "d" : "") + (s.TripleWord ? "t" : "");
      }
    for (int p = 1; p <= store::MaxPlayers; ++p)
      text += "|" + RackText(game, p) + std::to_string(game.File.Players[p].Score) +
              game.Index.LastPlayed[p] + (game.Index.Passed[p] ? "P" : "");
    for (int i = 1; i <= store::HistorySize; ++i)
      text += "|" + game.File.History[i].Word + std::to_string(game.File.History[i].Points);
    return text + "|" + game.File.Bag + "|" + std::to_string(game.File.PointsTally) + "|" +
           std::to_string(game.File.BonusCount) + "|" + std::to_string(game.File.PlayNumber) + "|" +
           game.Index.CurrentPlayer + (game.Index.Completed ? "|completed" : "");
  }

  // Replaced by SetUp before each test, so a test may change it freely.
  store::LoadedGame Game;
};

TEST_F(TurnChanges, PlaysAreRefusedWithTheTextAndTheWordTheirScreensShow) {
  struct Case {
    const char* name;
    std::vector<Tile> tiles;
    const char* mover;
    int setup;  // 1: Bob's turn, 2: the game completed, 3: CAT lies on the board already
    play::PlayRefused why;
    // The word the refusal is about, empty when the refusal concerns the turn, the game or the
    // line of the tiles.
    const char* word;
    const char* text;
  };
  // The order of the checks shows in the first three cases: CA is not in this dictionary, yet the
  // turn or the completed game is what gets reported. CAT at (3,3) is a valid word, so only its
  // position can refuse it. In the last case X at (9,8) lies under the A of CAT at (8,8), so
  // column 8 reads AX.
  const std::vector<Case> cases = {
      {"not the mover's turn", {{8, 8, "C"}, {8, 9, "A"}}, "Ann Lee", 1, play::PlayRefused::NotYourTurn, "",
       "Sorry, It is NOT your turn!  "},
      {"a name not seated", {{8, 8, "C"}, {8, 9, "A"}}, "Cy Dunn", 1, play::PlayRefused::NotYourTurn, "",
       "Sorry, It is NOT your turn!  "},
      {"a completed game", {{8, 8, "C"}, {8, 9, "A"}}, "Ann Lee", 2, play::PlayRefused::Completed, "",
       "Sorry, This game has been completed!  "},
      {"tiles in two rows", {{8, 8, "C"}, {9, 9, "A"}}, "Ann Lee", 0, play::PlayRefused::OffLine, "",
       "Letters must ALL be placed in the same Column or Row!"},
      {"a gap in the row", {{8, 7, "C"}, {8, 9, "T"}}, "Ann Lee", 0, play::PlayRefused::OffLine, "",
       "Letters must ALL be placed in the same Column or Row!"},
      {"a first play off the centre", {{3, 3, "C"}, {3, 4, "A"}, {3, 5, "T"}}, "Ann Lee", 0,
       play::PlayRefused::NotConnected, "CAT",
       "The word CAT is either NOT connected to any other word OR is NOT covering the center square!"},
      {"one tile on the centre", {{8, 8, "A"}}, "Ann Lee", 0, play::PlayRefused::MisplacedTile, "A",
       "The Tile A is MisPlaced!"},
      {"a word not in the dictionary", {{8, 7, "C"}, {8, 8, "A"}, {8, 9, "X"}}, "Ann Lee", 0,
       play::PlayRefused::NotInDictionary, "CAX", "The word CAX was not found in the Dictionary."},
      {"a cross word not in the dictionary", {{9, 8, "X"}}, "Ann Lee", 3,
       play::PlayRefused::NotInDictionary, "AX", "The word AX was not found in the Dictionary."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::LoadedGame game = Fresh();
    if (c.setup == 1) game.Index.CurrentPlayer = Bob;
    if (c.setup == 2) game.Index.Completed = true;
    // Writes the letters straight to the board, bypassing LayTile, so Ann's rack stays whole and
    // the squares are not marked as laid by her. CAT then counts as the work of an earlier turn.
    if (c.setup == 3)
      for (int i = 0; i < 3; ++i) game.File.Board[8][7 + i].Letter = std::string(1, "CAT"[i]);
    Lay(game, c.tiles);
    // An accepted play starts its tally afresh, as the test with all tiles taken back shows. A
    // value no play here would produce reveals a refusal that resets the tally on its way out.
    game.File.PointsTally = 77;
    const play::PlayOutcome outcome = play::PlayChange(game, c.mover);
    EXPECT_EQ(outcome.Refusal.Why, c.why);
    EXPECT_EQ(outcome.Refusal.Word, c.word);
    EXPECT_EQ(outcome.Change.Refusal, c.text);
    EXPECT_TRUE(outcome.Change.Refused());
    // Refused, the game is as it was given: no history entry, no points, the tiles still laid.
    EXPECT_EQ(Picture(outcome.Change.Game), Picture(game));
    // Zero even though tiles are still lying on the board: the count speaks of an accepted play,
    // not of what was laid.
    EXPECT_EQ(outcome.TilesLaid, 0);
    EXPECT_FALSE(outcome.PlayedOut);
  }
}

TEST_F(TurnChanges, PassesDiscardsAndEndsOfTurnAreRefusedOutOfTurn) {
  struct Case {
    const char* name;
    int setup;  // 1: Bob's turn, 2: the game completed, 3: six tiles in the bag
    char change;  // 'P' pass, 'D' discard, 'E' end of turn
    const char* tiles;
    const char* text;
  };
  // The turn is checked before the tiles, since an empty discard is accepted from the player whose
  // turn it is. With "CQ" the C is on the rack, but the refusal must leave it there, so a discard
  // takes all the named tiles or none. With "CC" the single C of CATSXYZ may not be matched twice.
  const Case cases[] = {
      {"a pass out of turn", 1, 'P', "", "Sorry, It is NOT your turn!  "},
      {"a pass in a completed game", 2, 'P', "", "Sorry, This game has been completed!  "},
      {"a discard out of turn", 1, 'D', "", "Sorry, It is NOT your turn!  "},
      {"a discard in a completed game", 2, 'D', "C", "Sorry, This game has been completed!  "},
      {"a discard with six in the bag", 3, 'D', "C",
       "Discards are not allowed with fewer than 7 Tiles Remaining!"},
      {"a discard of a tile not held", 0, 'D', "CQ", "There is no Q on the rack to Discard!"},
      {"a tile held once, discarded twice", 0, 'D', "CC", "There is no C on the rack to Discard!"},
      {"an end of turn out of turn", 1, 'E', "", "Sorry, It is NOT your turn!  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::LoadedGame game = Fresh();
    if (c.setup == 1) game.Index.CurrentPlayer = Bob;
    if (c.setup == 2) game.Index.Completed = true;
    if (c.setup == 3) game.File.Bag = "AAAAAA";
    // The tiles matter only to a discard and the date only to an end of turn. Any letter other
    // than P or D falls through to EndTurnChange.
    const store::GameChange change = c.change == 'P'   ? play::PassChange(game, Ann)
                                     : c.change == 'D' ? play::DiscardChange(game, Ann, c.tiles)
                                                       : play::EndTurnChange(game, Ann, Date);
    EXPECT_EQ(change.Refusal, c.text);
    EXPECT_EQ(Picture(change.Game), Picture(game));
  }
}

TEST_F(TurnChanges, APlayThenTheEndOfTheTurn) {
  // CAT covers the centre at (8,8) and empties rack slots 1 to 3, which makes the three gaps that
  // the end of the turn fills.
  Lay(Game, {{8, 7, "C"}, {8, 8, "A"}, {8, 9, "T"}});
  const play::PlayOutcome play = play::PlayChange(Game, Ann);
  ASSERT_FALSE(play.Change.Refused()) << play.Change.Refusal;
  EXPECT_FALSE(play.Refusal.Refused());
  EXPECT_EQ(play.TilesLaid, 3);
  EXPECT_FALSE(play.PlayedOut);
  const store::LoadedGame& played = play.Change.Game;
  EXPECT_EQ(played.File.Players[1].Score, (3 + 1 + 1) * 2);  // the centre doubles the word
  // The tally holds the points of this play alone, here equal to the score because Ann started
  // from zero.
  EXPECT_EQ(played.File.PointsTally, 10);
  EXPECT_EQ(played.File.History[1].Word, "CAT");
  EXPECT_EQ(played.File.History[1].Points, 10);
  EXPECT_EQ(played.File.History[1].PlayNo, 1);
  EXPECT_EQ(played.File.History[1].PlayerName, Ann);
  EXPECT_EQ(played.File.History[2].Word, "");
  EXPECT_EQ(RackText(played, 1), "...SXYZ");
  EXPECT_EQ(played.File.Bag, "AAAAAAAA");  // drawn only at the end of the turn
  EXPECT_FALSE(played.File.Board[8][8].DoubleWord);  // the premium is used up
  // The mark outlives PlayChange, so the squares of the current play can still be told apart until
  // EndTurnChange clears it.
  EXPECT_EQ(played.File.Board[8][8].PlacedBy, 1);
  EXPECT_EQ(played.Index.CurrentPlayer, Ann);
  EXPECT_EQ(played.File.PlayNumber, 1);

  // Takes the game returned by PlayChange, not Game, which was only the input of the play.
  const store::GameChange end = play::EndTurnChange(played, Ann, Date);
  ASSERT_FALSE(end.Refused()) << end.Refusal;
  const store::LoadedGame& ended = end.Game;
  EXPECT_EQ(ended.Index.LastPlayed[1], Date);
  EXPECT_FALSE(ended.Index.Passed[1]);
  EXPECT_EQ(ended.File.Board[8][8].PlacedBy, 0);
  EXPECT_EQ(ended.File.Board[8][8].Letter, "A");
  // Three tiles are drawn into the three empty slots and the other four keep their places, which
  // takes the bag from 8 to 5.
  EXPECT_EQ(RackText(ended, 1), "AAASXYZ");
  EXPECT_EQ(ended.File.Bag, "AAAAA");
  EXPECT_EQ(ended.Index.CurrentPlayer, Bob);
  EXPECT_EQ(ended.File.PlayNumber, 2);
  EXPECT_EQ(ended.File.Players[1].Score, 10);
  EXPECT_FALSE(ended.Index.Completed);
  // The end of Bob's turn gives it back to Ann, the first seat after the last.
  EXPECT_EQ(play::EndTurnChange(ended, Bob, Date).Game.Index.CurrentPlayer, Ann);
}

TEST_F(TurnChanges, SevenTilesEarnTheBonusOnlyWithSevenInTheBag) {
  struct Case {
    std::size_t bag;
    int score;
    int bonusCount;
    const char* second;  // the history entry after the word
  };
  // The same play is made with one tile more or less in the bag. The word scores 13, doubled by
  // the centre to 26; seven tiles in the bag add 50 and a "%" entry after the word in the history,
  // six add neither.
  for (Case c : {Case{7, 26 + 50, 1, "%"}, Case{6, 26, 0, ""}}) {
    SCOPED_TRACE(c.bag);
    store::LoadedGame game = Fresh();
    SetRack(game, 1, "PLAYERS");
    // Set before PlayChange because the bonus looks at the bag as it stands when the play is made,
    // before any tiles are drawn.
    game.File.Bag = std::string(c.bag, 'E');
    Lay(game, {{8, 8, "P"}, {8, 9, "L"}, {8, 10, "A"}, {8, 11, "Y"}, {8, 12, "E"}, {8, 13, "R"}, {8, 14, "S"}});
    const play::PlayOutcome play = play::PlayChange(game, Ann);
    ASSERT_FALSE(play.Change.Refused()) << play.Change.Refusal;
    EXPECT_EQ(play.TilesLaid, 7);
    EXPECT_EQ(play.Change.Game.File.Players[1].Score, c.score);
    EXPECT_EQ(play.Change.Game.File.BonusCount, c.bonusCount);
    EXPECT_EQ(play.Change.Game.File.History[2].Word, c.second);
    // The rack is empty in both cases, but tiles remain in the bag. Playing out needs both to be
    // empty.
    EXPECT_FALSE(play.PlayedOut);
  }
}

TEST_F(TurnChanges, APlayThatEmptiesBagAndRackEndsTheGameAtTheEndOfTheTurn) {
  // Ann holds exactly the tiles she is about to lay and the bag is empty, so this play leaves her
  // nothing to hold or draw.
  SetRack(Game, 1, "CAT");
  SetRack(Game, 2, "QE");
  Game.File.Bag.clear();
  Lay(Game, {{8, 7, "C"}, {8, 8, "A"}, {8, 9, "T"}});
  const play::PlayOutcome play = play::PlayChange(Game, Ann);
  ASSERT_FALSE(play.Change.Refused()) << play.Change.Refusal;
  // PlayChange only reports that the player is out. Completing the game and settling the racks are
  // left to EndTurnChange, so a caller that stops here has an unfinished game.
  EXPECT_TRUE(play.PlayedOut);
  EXPECT_FALSE(play.Change.Game.Index.Completed);

  // What the door holds in memory stays as it was: the change works on the game it is given.
  store::CurrentGame.Bag = "held";
  store::GameCompleted = false;
  session::DoorSession.GamesChanged = false;
  const store::GameChange end = play::EndTurnChange(play.Change.Game, Ann, Date);
  ASSERT_FALSE(end.Refused()) << end.Refusal;
  EXPECT_EQ(store::CurrentGame.Bag, "held");
  EXPECT_FALSE(store::GameCompleted);
  EXPECT_FALSE(session::DoorSession.GamesChanged);

  const store::LoadedGame& ended = end.Game;
  EXPECT_TRUE(ended.Index.Completed);
  EXPECT_EQ(ended.File.Players[1].Score, 10 + 10 + 1);  // CAT, and Bob's Q and E
  // The 11 points left on Bob's rack are taken from him and given to Ann. He started from zero, so
  // a score can go negative.
  EXPECT_EQ(ended.File.Players[2].Score, -11);
  EXPECT_EQ(ended.Index.LastPlayed[1], Date);
  // Nobody draws or moves on: the game's last play stays its last.
  EXPECT_EQ(ended.File.PlayNumber, 1);
  EXPECT_EQ(ended.Index.CurrentPlayer, Ann);
  // The settlement counts the tiles left over but does not remove them from the rack.
  EXPECT_EQ(RackText(ended, 2), "QE.....");
  // A completed game takes no end of turn again.
  EXPECT_EQ(play::EndTurnChange(ended, Ann, Date).Refusal, play::GameCompletedText);
}

TEST_F(TurnChanges, TilesAllTakenBackMakeNoMove) {
  // A leftover from earlier checks, which must not survive into a move that lays nothing.
  Game.File.PointsTally = 77;
  const play::PlayOutcome play = play::PlayChange(Game, Ann);
  ASSERT_FALSE(play.Change.Refused());
  // The change is not refused, so a count of zero is what tells this outcome from a real play.
  EXPECT_EQ(play.TilesLaid, 0);
  EXPECT_EQ(play.Change.Game.File.PointsTally, 0);
  EXPECT_EQ(play.Change.Game.File.Players[1].Score, 0);
  EXPECT_TRUE(play.Change.Game.File.Board[8][8].DoubleWord);  // nothing used up
}

TEST_F(TurnChanges, APassThenTheEndOfTheTurn) {
  const store::GameChange pass = play::PassChange(Game, Ann);
  ASSERT_FALSE(pass.Refused()) << pass.Refusal;
  // The flag holds only between the pass and the end of the turn, where EndTurnChange clears it
  // again. The "$" entry in the history is what remains of the pass.
  EXPECT_TRUE(pass.Game.Index.Passed[1]);
  EXPECT_EQ(pass.Game.File.History[1].Word, "$");
  EXPECT_EQ(pass.Game.File.History[1].PlayerName, Ann);
  EXPECT_EQ(pass.Game.File.History[1].PlayNo, 1);
  EXPECT_EQ(pass.Game.Index.CurrentPlayer, Ann);

  // The date is cut to the 20 characters the index keeps.
  const store::GameChange end = play::EndTurnChange(pass.Game, Ann, "12/25/2026 10:30:45 and more");
  ASSERT_FALSE(end.Refused());
  EXPECT_FALSE(end.Game.Index.Passed[1]);
  // Date and time take 19 characters, so the cut at 20 keeps the space after the seconds.
  EXPECT_EQ(end.Game.Index.LastPlayed[1], "12/25/2026 10:30:45 ");
  EXPECT_EQ(end.Game.Index.CurrentPlayer, Bob);
  EXPECT_EQ(end.Game.File.PlayNumber, 2);
  // A pass leaves no gap in the rack, so the same end of turn that refills after a play draws
  // nothing here.
  EXPECT_EQ(RackText(end.Game, 1), "CATSXYZ");
  EXPECT_EQ(end.Game.File.Bag, "AAAAAAAA");
}

TEST_F(TurnChanges, DiscardsGiveTheTilesNamedBackToTheEndOfTheBag) {
  struct Case {
    const char* name;
    const char* rack;
    const char* tiles;
    const char* rackAfter;
    const char* bagAfter;
  };
  // Slots are emptied in place and the letters join the bag at its end, so "CA" turns CATSXYZ into
  // "..TSXYZ" and adds CA after the eight A's. A letter named twice takes two different slots. A
  // blank goes back as "?", and an empty slot in the middle of the rack does not stop the search.
  const Case cases[] = {
      {"no tile", "CATSXYZ", "", "CATSXYZ", "AAAAAAAA"},
      {"two letters", "CATSXYZ", "CA", "..TSXYZ", "AAAAAAAACA"},
      {"a letter held twice, named twice", "CAATSXY", "AA", "C..TSXY", "AAAAAAAAAA"},
      {"a blank", "CATSXY?", "?", "CATSXY.", "AAAAAAAA?"},
      {"the whole hand, in slot order", "CAT SXY", "CATSXY", ".......", "AAAAAAAACATSXY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::LoadedGame game = Fresh();
    SetRack(game, 1, c.rack);
    const store::GameChange discard = play::DiscardChange(game, Ann, c.tiles);
    ASSERT_FALSE(discard.Refused()) << discard.Refusal;
    EXPECT_EQ(RackText(discard.Game, 1), c.rackAfter);
    EXPECT_EQ(discard.Game.File.Bag, c.bagAfter);
    // Expected for the empty discard as well: it moves no tile but is still recorded as a move.
    EXPECT_EQ(discard.Game.File.History[1].Word, "#");
    EXPECT_EQ(discard.Game.File.History[1].PlayerName, Ann);
    EXPECT_EQ(discard.Game.Index.CurrentPlayer, Ann);  // the end of the turn passes it on
  }
}

TEST_F(TurnChanges, TilesAreLaidFromTheRackOrItsBlank) {
  struct Case {
    const char* name;
    const char* rack;
    int row, column;
    const char* letter;
    bool laid;
    const char* rackAfter;
    int16_t letterFactor;  // of the square afterwards: 0 for a blank
  };
  // A real letter is preferred to the blank, and the first matching slot is used, so CAAT becomes
  // "C.AT...". Square (9,9) has letter factor 2: a real A leaves it at 2, while a blank standing
  // for Q sets it to 0, so that the tile earns no letter points.
  const Case cases[] = {
      {"a letter on the rack", "CAT?XYZ", 8, 8, "A", true, "C.T?XYZ", 1},
      {"the first of two", "CAAT", 9, 9, "A", true, "C.AT...", 2},
      {"the blank for a missing letter", "CAT?XYZ", 9, 9, "Q", true, "CAT.XYZ", 0},
      {"neither held", "CATSXYZ", 8, 8, "Q", false, "CATSXYZ", 1},
      {"a covered square", "CATSXYZ", 1, 1, "C", false, "CATSXYZ", 1},
      {"off the board", "CATSXYZ", 16, 1, "C", false, "CATSXYZ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::LoadedGame game = Fresh();
    SetRack(game, 1, c.rack);
    // Gives the covered square case something to collide with. The other cases stay clear of
    // (1,1).
    game.File.Board[1][1].Letter = "X";
    EXPECT_EQ(play::LayTile(game.File, 1, c.row, c.column, c.letter), c.laid);
    EXPECT_EQ(RackText(game, 1), c.rackAfter);
    // Row 16 has no square to look at, so the case ends here, after the return value and the rack
    // have been checked.
    if (c.row > store::BoardSize) continue;
    const store::BoardSquare& square = game.File.Board[c.row][c.column];
    EXPECT_EQ(square.LetterFactor, c.letterFactor);
    if (c.laid) {
      EXPECT_EQ(square.Letter, c.letter);
      EXPECT_EQ(square.PlacedBy, 1);
    }
  }
}

TEST_F(TurnChanges, ATileKeepsTheLineOfTheTilesLaidSoFar) {
  struct Case {
    const char* name;
    std::vector<Tile> laid;
    int row, column;
    bool keeps;
  };
  // Only the line matters, not gaps: (8,12) is accepted beside (8,8) with three empty squares
  // between them, and it is PlayChange that refuses a gap. One tile leaves both directions open,
  // two fix one: (9,8) shares a column with the C but is off the row set by C and A.
  const std::vector<Case> cases = {
      {"the first tile anywhere", {}, 2, 13, true},
      {"beside one tile in its row", {{8, 8, "C"}}, 8, 12, true},
      {"below one tile in its column", {{8, 8, "C"}}, 3, 8, true},
      {"diagonal to one tile", {{8, 8, "C"}}, 9, 9, false},
      {"on the row of two", {{8, 8, "C"}, {8, 9, "A"}}, 8, 2, true},
      {"off the row of two", {{8, 8, "C"}, {8, 9, "A"}}, 9, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::LoadedGame game = Fresh();
    Lay(game, c.laid);
    EXPECT_EQ(play::TileKeepsLine(game.File, 1, c.row, c.column), c.keeps);
  }
}

}  // namespace
