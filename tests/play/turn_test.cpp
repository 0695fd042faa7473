// The game screen driven by keys: moves made in memory and saved only by Q, undo, passes,
// apologies out of turn, the second move refused, the vote before the start.
#include "play/turn.h"

#include <gtest/gtest.h>

#include "platform/crt.h"
#include "platform/testing.h"
#include "playfixture.h"
#include "store/gamefile.h"
#include "store/gameindex.h"
#include "store/tiles.h"

namespace {

using playfixture::PlayTest;
using support::ConsoleScreen;
using support::ReadBytes;

void Type(const std::string& keys) { platform::testing::QueueKeys(keys); }

// Reads game 1 and the index back from disk.
void Reload() {
  store::LoadGameIndex();
  store::NewGameState();
  store::LoadGame(1);
}

TEST_F(PlayTest, PlayThenUndoThenQuitLeavesTheGameAsSaved) {
  Save();
  const std::string game = ReadBytes("GameFil.1");
  const std::string index = ReadBytes("Lexigam.Ndx");
  Type("1P" "C6A6T\r" "U" "Q");
  play::PlayYourHand();
  EXPECT_EQ(ReadBytes("GameFil.1"), game);
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), index);
  EXPECT_FALSE(session::DoorSession.GamesChanged);
}

TEST_F(PlayTest, AcceptedPlayIsSavedWhenTheCallerLeaves) {
  Save();
  Type("1P" "C6A6T\r" "Q");
  play::PlayYourHand();
  Reload();
  EXPECT_EQ(store::CurrentGame.Players[1].Score, 10);
  EXPECT_EQ(store::CurrentGame.Board[8][9].Letter, "A");
  EXPECT_EQ(store::CurrentGame.Board[8][9].PlacedBy, 0);
  EXPECT_EQ(RackText(1), "AAASXYZ");  // refilled from a bag of A's
  EXPECT_EQ(store::CurrentGame.Bag.size(), 5u);
  EXPECT_EQ(store::GameIndex[1].CurrentPlayer, "Bob Ray");
  EXPECT_EQ(store::CurrentGame.PlayNumber, 2);
  EXPECT_EQ(store::CurrentGame.History[1].Word, "CAT");
  EXPECT_TRUE(session::DoorSession.GamesChanged);
}

TEST_F(PlayTest, PassIsRecordedAndTheTurnMovesOn) {
  Save();
  Type("1S" "\rY" "Q");  // Enter is no answer to the pass question
  play::PlayYourHand();
  Reload();
  EXPECT_EQ(store::CurrentGame.History[1].Word, "$");
  EXPECT_EQ(store::CurrentGame.History[1].PlayerName, "Ann Lee");
  EXPECT_EQ(store::CurrentGame.History[1].PlayNo, 1);
  EXPECT_FALSE(store::GameIndex[1].Passed[1]);
  EXPECT_EQ(store::GameIndex[1].CurrentPlayer, "Bob Ray");
  EXPECT_EQ(RackText(1), "CATSXYZ");
  EXPECT_EQ(store::CurrentGame.PlayNumber, 2);
  EXPECT_FALSE(store::GameIndex[1].LastPlayed[1].empty());
}

TEST_F(PlayTest, BagCountOnTheScreenTakesTheDiscardedTilesAtOnce) {
  struct Case { const char* what; const char* keys; const char* count; };
  const Case cases[] = {
      {"whole hand", "DH", "15"},       // 8 in the bag and the 7 of the rack
      {"two letters", "DLCA\r", "10"},
      {"none chosen", "DL\r", "8 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Save();
    // Q ends the turn without drawing the screen again.
    Type(std::string("1") + c.keys + "Q");
    play::PlayYourHand();
    EXPECT_EQ(ConsoleScreen().At(13, 71, 2), c.count);
  }
}

TEST_F(PlayTest, GameEndedByAPlayTakesNoMoreMovesAndIsNotSavedAgain) {
  // The bag is empty: CAT empties Ann's rack and ends the game, Bob holding Q and E.
  Rack(1, "CAT");
  Rack(2, "QE");
  store::CurrentGame.Bag.clear();
  Save();
  std::string game, index;
  Type("1P" "C6A6T\r");
  platform::testing::AtNextQueuedKey([&] {
    game = ReadBytes("GameFil.1");
    index = ReadBytes("Lexigam.Ndx");
  });
  // A key for the pause under who won; then undo, pass, discard, play and concede, each with a
  // key for its refusal; then the history and the help still show, and Q leaves.
  Type("x" "Ux" "Sx" "Dx" "Px" "Cx" "Lx" "Q");
  play::PlayYourHand();
  const std::string output = platform::testing::TakeConsoleOutput();
  std::size_t refusals = 0;
  for (std::size_t at = output.find("Sorry, This game has been completed!  "); at != std::string::npos;
       at = output.find("Sorry, This game has been completed!  ", at + 1))
    ++refusals;
  EXPECT_EQ(refusals, 5u);
  EXPECT_EQ(output.find("Do You Really Want to Pass"), std::string::npos);
  EXPECT_EQ(output.find("Concede this Game?"), std::string::npos);
  support::Terminal screen;
  screen.Feed(output);
  EXPECT_EQ(screen.Line(22), "This game has been completed!");

  ASSERT_FALSE(game.empty());
  EXPECT_EQ(ReadBytes("GameFil.1"), game);
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), index);
  Reload();
  EXPECT_TRUE(store::GameIndex[1].Completed);
  EXPECT_EQ(store::CurrentGame.Players[1].Score, 10 + 11);  // CAT, and Bob's Q and E
  EXPECT_EQ(store::CurrentGame.History[1].Word, "CAT");
  EXPECT_EQ(store::CurrentGame.History[2].Word, "");
  EXPECT_EQ(store::CurrentGame.PlayNumber, 1);
  EXPECT_EQ(store::GameIndex[1].CurrentPlayer, "Ann Lee");
  EXPECT_FALSE(store::GameIndex[1].LastPlayed[1].empty());  // the ending play dates the turn
}

TEST_F(PlayTest, SeatedPlayerOutOfTurnMayOnlyLookAndConcede) {
  store::GameIndex[1].CurrentPlayer = "Bob Ray";
  Save();
  const std::string game = ReadBytes("GameFil.1");
  Type("1" "Px" "Dx" "Sx" "Q");
  play::PlayYourHand();
  const std::string output = platform::testing::TakeConsoleOutput();
  std::size_t apologies = 0;
  for (std::size_t at = output.find("Sorry, It is NOT your turn!  "); at != std::string::npos;
       at = output.find("Sorry, It is NOT your turn!  ", at + 1))
    ++apologies;
  EXPECT_EQ(apologies, 3u);
  EXPECT_EQ(ReadBytes("GameFil.1"), game);
}

TEST_F(PlayTest, AMessageCoveredAtOnceAfterEnterIsNeverSent) {
  struct Case { const char* keys; const char* shown; };
  // Accepted: the redraw covers it; a misplaced tile: the refusal on its line does.
  for (Case c : {Case{"1P" "C6A6T\r" "Q", "Bob Ray"}, {"1P" "X\r" "x" "Q", " is MisPlaced!"}}) {
    SCOPED_TRACE(c.keys);
    Fresh();
    Save();
    platform::testing::TakeConsoleOutput();
    Type(c.keys);
    play::PlayYourHand();
    const std::string output = platform::testing::TakeConsoleOutput();
    EXPECT_NE(output.find(c.shown), std::string::npos);
    EXPECT_EQ(output.find("Verifying words"), std::string::npos);
  }
}

TEST_F(PlayTest, SecondPlayIsRefusedButARejectedOneMayBeTriedAgain) {
  Save();
  // X alone on the centre is refused; the editor opens again and CAT stands; P once more
  // is the second move of the visit.
  Type("1P" "X\r" "x" "P" "C6A6T\r" "Px" "Q");
  play::PlayYourHand();
  const std::string output = platform::testing::TakeConsoleOutput();
  EXPECT_NE(output.find(" is MisPlaced!"), std::string::npos);
  EXPECT_NE(output.find("Sorry, You already made your move! "), std::string::npos);
  Reload();
  EXPECT_EQ(store::CurrentGame.Players[1].Score, 10);
  EXPECT_TRUE(store::CurrentGame.Board[8][8].Letter == "C");
}

TEST_F(PlayTest, NotSeatedOrCompletedGamesGoBackToTheMenu) {
  struct Case { const char* name; const char* user; bool completed; const char* message; };
  const Case cases[] = {
      {"not seated", "Cy Dee", false, "You have not Joined this Game!"},
      {"completed", "Ann Lee", true, "This game has been completed!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    store::GameCompleted = c.completed;
    Save();
    session::DoorSession.UserName = c.user;
    Type("1x");  // the game, then the key for the message
    play::PlayYourHand();
    EXPECT_TRUE(ConsoleScreen().Shows(c.message));
  }
}

TEST_F(PlayTest, VotesBeforeTheStart) {
  struct Case { const char* name; bool otherVoted; const char* answer; bool started; bool voted; };
  const Case cases[] = {
      {"first yes waits", false, "Yx", false, true},
      {"no waits unchanged", false, "Nx", false, false},
      {"second yes starts", true, "Yxxxxxxxx", true, true},  // keys for the start's pauses
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    store::GameIndexRecord& game = store::GameIndex[1];
    game.Started = false;
    game.VoteStart[1] = false;
    game.VoteStart[2] = c.otherVoted;
    game.CurrentPlayer.clear();
    Rack(1, "");
    Rack(2, "");
    store::CurrentGame.Bag = store::TileDistribution;
    Save();
    Type(std::string("1S") + c.answer);
    play::PlayYourHand();
    EXPECT_EQ(ConsoleScreen().Shows("You will now have to wait for the other Players to Vote!"), !c.started);
    store::LoadGameIndex();
    EXPECT_EQ(store::GameIndex[1].Started, c.started);
    EXPECT_EQ(store::GameIndex[1].VoteStart[1], c.voted);
  }
}

TEST_F(PlayTest, F10AtTheConsoleStartsChatAndATypedDStaysTheDiscard) {
  store::CurrentGame.Bag = "AAAAAA";  // so that D answers at once with its refusal
  Save();
  // F10 (0, 68), ESC to end the chat, then D typed, a key for its message, and Q.
  Type(std::string("1") + '\0' + "D" + "\x1b" + "D" + "x" + "Q");
  play::PlayYourHand();
  const std::string output = platform::testing::TakeConsoleOutput();
  const std::size_t chat = output.find("Chat Mode Active");
  const std::size_t discard = output.find("Discards are not allowed");
  ASSERT_NE(chat, std::string::npos);
  ASSERT_NE(discard, std::string::npos);
  EXPECT_LT(chat, discard);
  EXPECT_EQ(output.find("Discards are not allowed", discard + 1), std::string::npos);
}

TEST_F(PlayTest, ArrowKeysOfATerminalAtThePromptRunNoCommand) {
  Save();
  // Left, right, up and down as an ANSI terminal sends them end in D, C, A and B.
  Type("1" "\x1b[D" "\x1b[C" "\x1bOA" "\x1b[B" "Q");
  play::PlayYourHand();
  const std::string output = platform::testing::TakeConsoleOutput();
  EXPECT_EQ(output.find("Discard your"), std::string::npos);
  EXPECT_EQ(output.find("Concede"), std::string::npos);
  EXPECT_THROW(platform::ReadKey(), platform::testing::OutOfKeys);  // Q ended the screen
}

TEST_F(PlayTest, KeysTypedAheadOfARefusalRunNoCommand) {
  // Letter, move, letter, move in one go: T leaves the row of C and A, and what follows it
  // (6 C 6 Y) would concede the game as commands.
  Rack(1, "CATYXEQ");
  Save();
  platform::testing::TypeAhead("1P" "C6A2T6C6Y");
  Type("x" "Q");  // typed after the refusal: its key, then leaving the screen
  play::PlayYourHand();
  const std::string output = platform::testing::TakeConsoleOutput();
  EXPECT_NE(output.find("Letters must ALL be placed in the same Column or Row!"), std::string::npos);
  EXPECT_EQ(output.find("Concede"), std::string::npos);
  EXPECT_FALSE(support::Exists("Removed.Dat"));
  Reload();
  EXPECT_EQ(store::GameIndex[1].PlayerNames[1], "Ann Lee");
  EXPECT_EQ(RackText(1), "CATYXEQ");
  EXPECT_THROW(platform::ReadKey(), platform::testing::OutOfKeys);  // Q ended the screen
}

TEST_F(PlayTest, LoneEscapeAtThePromptLeavesTheNextKeyItsCommand) {
  Save();
  Type("1" "\x1b" "Q");
  EXPECT_NO_THROW(play::PlayYourHand());  // Q ended the screen: no further key was wanted
  const std::string output = platform::testing::TakeConsoleOutput();
  EXPECT_EQ(output.find("Your Command? "), output.rfind("Your Command? "));
}

TEST_F(PlayTest, PassAfterARejectedPlayIsTheOnlyMoveOfTheVisit) {
  Save();
  // X alone is refused; the pass that follows is the move, and P is refused after it.
  Type("1P" "X\r" "x" "SY" "Px" "Q");
  play::PlayYourHand();
  EXPECT_NE(platform::testing::TakeConsoleOutput().find("Sorry, You already made your move! "),
            std::string::npos);
  Reload();
  EXPECT_EQ(store::CurrentGame.History[1].Word, "$");
  EXPECT_EQ(store::CurrentGame.History[2].Word, "");
  EXPECT_EQ(store::GameIndex[1].CurrentPlayer, "Bob Ray");
}

}  // namespace
