// The nightly event with simulated days: stalled turns passed once a night, the player who
// keeps missing removed, finished games cleared, nothing without options, unreadable dates
// left alone, the notices told once, and how a two-digit year is read.
#include "lobby/nightlyevent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lobby/eventfile.h"
#include "lobby/joinvote.h"
#include "platform/testing.h"
#include "store/tiles.h"
#include "tests/lobby/lobbyfixture.h"

namespace {

using lobbyfixture::LobbyTest;
using support::ConsoleScreen;
using support::Exists;
using support::ReadBytes;

// Runs the nightly event against saved games under a clock set by hand, and checks what it leaves
// on disk, prints and tells the players. A test sets the clock, writes a game with SaveStartedGame
// and calls Run, which takes the three limits in days, passes and days. Run then reloads the index
// and empties the current game, so a test must load a game again before it looks at racks, history
// or the bag. Snapshot and NoticesOf read the files themselves. The last two tests need no
// directory and check the date reader and the text form of the event file.
class NightlyEventTest : public LobbyTest {
 protected:
  void SetUp() override {
    // Must come first: the base SetUp resets the whole door configuration and would wipe the
    // bulletin paths.
    LobbyTest::SetUp();
    session::DoorConfig.AnsiBulletinPath = "Bulletin.Ans";
    session::DoorConfig.AsciiBulletinPath = "Bulletin.Asc";
  }

  // A started game with the names in order of play, the first to move, each with a full
  // rack and the given last-played text.
  static void SaveStartedGame(int g, const std::vector<std::string>& names,
                              const std::string& lastPlayed) {
    store::NewGameState();
    store::GameIndexRecord& record = store::GameIndex[g];
    // Clears whatever the slot held, so flags and names of an earlier game cannot leak into this
    // one.
    record = store::EmptyGameIndexRecord(g);
    for (std::size_t i = 0; i < names.size(); ++i) {
      const int p = static_cast<int>(i) + 1;
      record.PlayerNames[p] = names[i];
      record.LastPlayed[p] = lastPlayed;
      store::CurrentGame.Players[p].Name = names[i];
      store::CurrentGame.Players[p].Score = static_cast<int16_t>(10 * p);
      store::DrawTiles(store::CurrentGame.Players[p]);
    }
    store::CurrentGame.PlayerCount = static_cast<int16_t>(names.size());
    record.Started = true;
    record.CurrentPlayer = names[0];
    // The game also stays loaded in memory after the save, which lets a test note a rack before
    // the event runs.
    store::SaveGame(g);
  }

  // A limit of 0 turns that part of the event off, so each test can try passing, removing or
  // clearing on its own.
  static int Run(int passAfter, int removeAfter, int clearAfter, bool dry = false) {
    lobby::EventOptionsRecord o;
    o.PassAfterDays = passAfter;
    o.RemoveAfterPasses = removeAfter;
    o.ClearAfterDays = clearAfter;
    o.DryRun = dry;
    ::testing::internal::CaptureStdout();
    const int code = lobby::RunNightlyEvent(o);
    lastOutput = ::testing::internal::GetCapturedStdout();
    // Replaces the index in memory with the one on disk, so the checks see only what the event
    // really saved.
    store::LoadGameIndex();
    store::NewGameState();
    return code;
  }

  // Joins each file's name and bytes, with "-" for a file that does not exist, so a file created,
  // deleted or changed makes two snapshots differ. The log is not among them.
  static std::string Snapshot() {
    std::string all;
    for (const char* f : {"Lexigam.Ndx", "GameFil.1", "GameFil.2", "Removed.Dat", "Winners.Blt",
                          "Event.Dat", "Bulletin.Ans"})
      all += std::string(f) + ":" + (Exists(f) ? ReadBytes(f) : "-") + "\n";
    return all;
  }

  // Keeps the order of the file, so back() gives the last notice written for that name.
  static std::vector<std::string> NoticesOf(const std::string& name) {
    std::vector<std::string> texts;
    for (const lobby::NoticeRecord& n : lobby::ReadEventFile().Notices)
      if (n.Name == name) texts.push_back(n.Text);
    return texts;
  }

  // What the latest Run printed; each call replaces it.
  static inline std::string lastOutput;
};

TEST_F(NightlyEventTest, AStalledTurnIsPassedOnceANight) {
  // From 12/01 1:00 PM to 12/10 3:00 AM is 8 days and 14 hours: over the limit of 7, and reported
  // as 8 whole days.
  platform::testing::SetClock(2026, 12, 10, 3, 0, 0);
  SaveStartedGame(1, {"Ann Lee", "Bob Ray"}, "12/01/26  1:00 PM");
  const std::string rackBefore = store::CurrentGame.Players[1].Rack[1] + store::CurrentGame.Players[1].Rack[7];

  EXPECT_EQ(Run(7, 0, 0), 0);
  EXPECT_NE(lastOutput.find("Game 1: the turn of Ann Lee was passed after 8 days"), std::string::npos)
      << lastOutput;
  store::LoadGame(1);
  EXPECT_EQ(store::GameIndex[1].CurrentPlayer, "Bob Ray");
  // The event's pass is recorded as a "$" play in the history and as a new date for Ann, but her
  // Passed flag stays off.
  EXPECT_FALSE(store::GameIndex[1].Passed[1]);
  EXPECT_EQ(store::GameIndex[1].LastPlayed[1], "12/10/26  3:00 AM");
  EXPECT_EQ(store::CurrentGame.PlayNumber, 2);
  EXPECT_EQ(store::CurrentGame.History[1].Word, "$");
  EXPECT_EQ(store::CurrentGame.History[1].PlayerName, "Ann Lee");
  EXPECT_EQ(store::CurrentGame.History[1].PlayNo, 1);
  // Compares the first and last tile to show that a pass leaves the rack as it was.
  EXPECT_EQ(store::CurrentGame.Players[1].Rack[1] + store::CurrentGame.Players[1].Rack[7], rackBefore);
  EXPECT_EQ(NoticesOf("Ann Lee"), std::vector<std::string>{"Your turn in Game 1 was passed after 8 days"});
  EXPECT_TRUE(Exists("Bulletin.Asc"));

  // Bob's turn began with the pass: a second run the same night does nothing.
  const std::string after = Snapshot();
  platform::testing::SetClock(2026, 12, 10, 4, 0, 0);
  // Bob was given the same old date as Ann, yet he is not passed: his wait counts from 3:00 AM,
  // one hour ago.
  EXPECT_EQ(Run(7, 0, 0), 0);
  EXPECT_EQ(Snapshot(), after);
  EXPECT_NE(lastOutput.find("Event done: 0 actions"), std::string::npos);
}

TEST_F(NightlyEventTest, TheThirdMissedTurnRemovesThePlayerAndTheLastOneWins) {
  SaveStartedGame(1, {"Ann Lee", "Bob Ray"}, "12/01/26  1:00 PM");
  // Nobody calls again: the event passes Ann, Bob, Ann, Bob, and removes Ann at her third.
  const int days[] = {10, 19, 28, 37};
  for (int day : days) {
    platform::testing::SetClock(2026, 12, 1, 3, 0, 0);
    // The unsigned type matters: 37 days are 3,196,800,000 milliseconds, too many for a signed
    // 32-bit value. An unsigned one holds up to 49 days.
    platform::testing::AdvanceClock(static_cast<uint32_t>(day) * 86400000u);
    ASSERT_EQ(Run(7, 3, 0), 0);
  }
  store::LoadGame(1);
  // Four runs made four passes, two for each player, so nobody has reached three, the next play is
  // number 5 and it is Ann's turn again.
  EXPECT_EQ(store::CurrentGame.PlayerCount, 2);
  EXPECT_EQ(store::CurrentGame.PlayNumber, 5);
  EXPECT_EQ(store::GameIndex[1].CurrentPlayer, "Ann Lee");

  // Eight days after the pass of January 7, so Ann's third turn is missed. She is removed instead
  // of being passed again.
  platform::testing::SetClock(2027, 1, 15, 3, 0, 0);
  ASSERT_EQ(Run(7, 3, 0), 0);
  EXPECT_NE(lastOutput.find("Game 1: Ann Lee was removed after 3 missed turns"), std::string::npos)
      << lastOutput;
  store::LoadGame(1);
  EXPECT_TRUE(store::GameIndex[1].Completed);
  // Bob moves up from seat 2 to seat 1, and as the only player left he wins the completed game.
  EXPECT_EQ(store::GameIndex[1].PlayerNames[1], "Bob Ray");
  EXPECT_TRUE(store::GameIndex[1].PlayerNames[2].empty());
  // Of the 100 tiles only Bob's seven are still out.
  EXPECT_EQ(store::CurrentGame.Bag.size(), 100u - 7u);  // Ann's tiles went back
  EXPECT_NE(ReadBytes("Winners.Blt").find("Bob Ray"), std::string::npos);
  EXPECT_EQ(NoticesOf("Ann Lee").back(), "You were removed from Game 1 after 3 missed turns");
}

TEST_F(NightlyEventTest, APlayerWhoPlaysBetweenPassesStartsCountingAgain) {
  platform::testing::SetClock(2026, 12, 10, 3, 0, 0);
  SaveStartedGame(1, {"Ann Lee", "Bob Ray"}, "12/01/26  1:00 PM");
  ASSERT_EQ(Run(7, 2, 0), 0);  // Ann passed once
  // Bob, then Ann herself, end turns (the game screen's Q writes their dates).
  store::GameIndex[1].LastPlayed[2] = "12/11/26  9:00 AM";
  // Ann's date is now later than the one the event gave her, which shows that she has played since
  // and ends her run of missed turns.
  store::GameIndex[1].LastPlayed[1] = "12/12/26  9:00 AM";
  store::GameIndex[1].CurrentPlayer = "Ann Lee";
  // Run left the current game empty; saving without this load would write that empty state over
  // the game's file.
  store::LoadGame(1);
  store::SaveGame(1);
  // More than seven days after both dates, so Ann misses a turn again. Had the earlier miss still
  // counted, this would be her second and she would be removed.
  platform::testing::SetClock(2026, 12, 20, 3, 0, 0);
  ASSERT_EQ(Run(7, 2, 0), 0);
  EXPECT_NE(lastOutput.find("the turn of Ann Lee was passed"), std::string::npos) << lastOutput;
  EXPECT_EQ(store::GameIndex[1].PlayerNames[1], "Ann Lee");
}

TEST_F(NightlyEventTest, AnEndedGameIsClearedAndItsSlotTakesANewGame) {
  platform::testing::SetClock(2026, 12, 1, 3, 0, 0);
  SaveStartedGame(2, {"Ann Lee", "Bob Ray"}, "11/20/26  1:00 PM");
  store::GameIndex[2].Completed = true;
  store::LoadGame(2);
  // Set along with the index's Completed flag, so that the saved game and the index agree.
  store::GameCompleted = true;
  store::SaveGame(2);

  ASSERT_EQ(Run(0, 0, 14), 0);  // the end is seen first tonight
  EXPECT_TRUE(Exists("GameFil.2"));
  // 13 days after the end was first seen, but 23 after the last play: the file survives because
  // the wait counts from the first sighting.
  platform::testing::SetClock(2026, 12, 14, 3, 0, 0);
  ASSERT_EQ(Run(0, 0, 14), 0);
  EXPECT_TRUE(Exists("GameFil.2"));
  platform::testing::SetClock(2026, 12, 16, 3, 0, 0);
  ASSERT_EQ(Run(0, 0, 14), 0);
  EXPECT_NE(lastOutput.find("Game 2 was cleared, 15 days after it ended"), std::string::npos)
      << lastOutput;
  EXPECT_FALSE(Exists("GameFil.2"));
  EXPECT_TRUE(store::IsEmptySlot(2));
  EXPECT_EQ(NoticesOf("Bob Ray"), std::vector<std::string>{"Game 2 was cleared"});
  // Clearing also drops the note of when the end was seen, so it cannot be applied to a new game
  // in the slot.
  EXPECT_EQ(lobby::ReadEventFile().Seen.size(), 0u);
}

TEST_F(NightlyEventTest, NothingChangesWithoutOptionsOrInADryRun) {
  // Three months after the last plays, long enough for every limit used in the dry run.
  platform::testing::SetClock(2027, 3, 1, 3, 0, 0);
  SaveStartedGame(1, {"Ann Lee", "Bob Ray"}, "12/01/26  1:00 PM");
  SaveStartedGame(2, {"Cy Dee", "Di Eve"}, "12/01/26  1:00 PM");
  store::GameIndex[2].Completed = true;
  store::LoadGame(2);
  store::GameCompleted = true;
  store::SaveGame(2);
  const std::string before = Snapshot();

  EXPECT_EQ(Run(0, 0, 0), 0);
  EXPECT_EQ(Snapshot(), before);
  // Removes any log of the first run, so the check below tells whether the dry run wrote one.
  std::filesystem::remove("Lexicade.Log");
  EXPECT_EQ(Run(7, 1, 1, true), 0);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(Exists("Lexicade.Log"));
  EXPECT_NE(lastOutput.find("(dry run) Game 1: Ann Lee would be removed after 1 missed turns"),
            std::string::npos) << lastOutput;
}

TEST_F(NightlyEventTest, AnUnreadableDateLeavesTheGameAlone) {
  platform::testing::SetClock(2027, 3, 1, 3, 0, 0);
  SaveStartedGame(1, {"Ann Lee", "Bob Ray"}, "12/01/26  1:00 PM");
  // Only Bob's date is bad. Ann, whose turn it is, has a readable and long overdue one, but a
  // single unreadable date holds back the whole game.
  store::GameIndex[1].LastPlayed[2] = "13/45/26  9:99 XM";
  store::LoadGame(1);
  store::SaveGame(1);
  const std::string before = Snapshot();
  EXPECT_EQ(Run(7, 0, 0), 0);
  EXPECT_EQ(Snapshot().substr(0, 30), before.substr(0, 30));
  EXPECT_EQ(store::GameIndex[1].CurrentPlayer, "Ann Lee");
  EXPECT_NE(lastOutput.find("cannot be read; the game is left alone"), std::string::npos);
}

TEST_F(NightlyEventTest, AGameWithoutDatesWaitsFromTheNightItIsFirstSeen) {
  platform::testing::SetClock(2026, 12, 1, 3, 0, 0);
  SaveStartedGame(1, {"Ann Lee", "Bob Ray"}, "");
  ASSERT_EQ(Run(7, 0, 0), 0);
  EXPECT_EQ(store::GameIndex[1].CurrentPlayer, "Ann Lee");
  platform::testing::SetClock(2026, 12, 8, 3, 0, 0);  // exactly seven days: not more
  ASSERT_EQ(Run(7, 0, 0), 0);
  EXPECT_EQ(store::GameIndex[1].CurrentPlayer, "Ann Lee");
  // One minute past seven days is enough: the limit is compared in minutes, not in whole days.
  platform::testing::SetClock(2026, 12, 8, 3, 1, 0);
  ASSERT_EQ(Run(7, 0, 0), 0);
  EXPECT_EQ(store::GameIndex[1].CurrentPlayer, "Bob Ray");
}

TEST_F(NightlyEventTest, ThePlayerIsToldOnceAtTheNextCall) {
  platform::testing::SetClock(2026, 12, 10, 3, 0, 0);
  SaveStartedGame(1, {"Ann Lee", "Bob Ray"}, "12/01/26  1:00 PM");
  ASSERT_EQ(Run(7, 0, 0), 0);
  platform::testing::TakeConsoleOutput();
  // One key for one screen; the second call below must not ask for another.
  platform::testing::QueueKeys("x");
  lobby::TellEventNotices();
  const support::Terminal screen = ConsoleScreen();
  EXPECT_TRUE(screen.Shows("While you were away:"));
  EXPECT_TRUE(screen.Shows("Your turn in Game 1 was passed after 8 days"));
  lobby::TellEventNotices();  // once only: no screen, no key asked
  EXPECT_EQ(platform::testing::TakeConsoleOutput(), "");
  // Telling the notices also removes them from the event file, which is why the second call stays
  // silent.
  EXPECT_TRUE(NoticesOf("Ann Lee").empty());
}

TEST(LastPlayedDate, TwoDigitYearsAndWhatDoesNotRead) {
  // Noon on December 25, 2026. A date may lie up to a day ahead of this: 11:00 AM on the 26th is
  // 23 hours ahead and reads, 1:00 AM on the 28th does not.
  const long now = lobby::CalendarMinutes(2026, 12, 25, 12, 0);
  struct Case { const char* text; bool reads; int year = 0, month = 0, day = 0, hour = 0, minute = 0; };
  // Year 90 becomes 1990, since 2090 would lie far ahead. 12 AM is hour 0 and 12:30 PM stays hour
  // 12. Among the refused texts are February 29 of a common year, one space instead of two before
  // the time, hour 0, and anything after the PM.
  for (Case c : {Case{"12/21/90  3:07 PM", true, 1990, 12, 21, 15, 7},
                 Case{"01/02/26  12:00 AM", true, 2026, 1, 2, 0, 0},
                 Case{"01/02/26  12:30 PM", true, 2026, 1, 2, 12, 30},
                 Case{"02/29/24  1:00 AM", true, 2024, 2, 29, 1, 0},
                 Case{"12/26/26  11:00 AM", true, 2026, 12, 26, 11, 0},  // within a day ahead
                 Case{"02/29/25  1:00 AM", false}, Case{"12/28/26  1:00 AM", false},
                 Case{"13/01/26  1:00 AM", false}, Case{"12/01/26 1:00 AM", false},
                 Case{"12/01/26  0:10 AM", false}, Case{"12/01/26  1:60 PM", false},
                 Case{"12/01/26  1:00 XM", false}, Case{"", false}, Case{"12/01/26  1:00 PMX", false}}) {
    SCOPED_TRACE(c.text);
    long minutes = -1;
    ASSERT_EQ(lobby::LastPlayedMinutes(c.text, now, 2026, minutes), c.reads);
    if (c.reads) {
      EXPECT_EQ(minutes, lobby::CalendarMinutes(c.year, c.month, c.day, c.hour, c.minute));
    }
  }
  long minutes = 0;
  // 1977 is about 49 and a half years back and 2077 about 50 and a half ahead.
  ASSERT_TRUE(lobby::LastPlayedMinutes("06/01/77  1:00 AM", now, 2026, minutes));
  EXPECT_EQ(minutes, lobby::CalendarMinutes(1977, 6, 1, 1, 0));  // nearer than 2077
}

TEST(EventFile, EntriesReadBackAndCraftedLinesAreDropped) {
  lobby::EventFileRecord r;
  r.Missed.push_back({3, "Ann Lee", 2, "12/01/26  1:00 PM"});
  r.Seen.push_back({4, 'E', "Bob Ray", "2026-12-01 03:00"});
  lobby::AddNotice(r, "Ann Lee", "Game 2 was cleared");
  const std::string text = lobby::EventFileText(r);
  // Each entry is one line: its kind, then its fields separated by tabs, ended by a carriage
  // return and line feed. Missed turns come first, then sightings, then notices.
  EXPECT_EQ(text,
            "MISSED\t3\tAnn Lee\t2\t12/01/26  1:00 PM\r\n"
            "SEEN\t4\tE\tBob Ray\t2026-12-01 03:00\r\n"
            "NOTICE\tAnn Lee\tGame 2 was cleared\r\n");
  EXPECT_EQ(lobby::EventFileText(lobby::ParseEventFile(text)), text);
  // Game number 0, a negative count, the unknown letter Q, control characters in a name, an empty
  // name and an unknown kind: such a line is dropped whole, not repaired.
  const lobby::EventFileRecord bad = lobby::ParseEventFile(
      "MISSED\t0\tAnn\t1\tx\r\nMISSED\t3\tAnn\t-1\tx\r\nSEEN\t3\tQ\tk\tw\r\n"
      "NOTICE\tAnn\x1b]2;x\x07\tText\r\nNOTICE\t\tText\r\nBOGUS\r\n");
  EXPECT_EQ(lobby::EventFileText(bad), "");
}

}  // namespace
