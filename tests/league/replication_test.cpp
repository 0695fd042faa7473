// Three boards of one league in three folders of a scratch directory: a member's change goes
// to the host and comes back to every member as the host's result, a race for one game is won
// by the change that reached the host first (the other caller is told), and a forged or replayed
// packet changes nothing.
#include "league/replication.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "league/leaguestate.h"
#include "league/mailer.h"
#include "league/packet.h"
#include "lobby/eventfile.h"
#include "lobby/finalscores.h"
#include "platform/doorfiles.h"
#include "platform/dos.h"
#include "store/commit.h"
#include "tests/lobby/lobbyfixture.h"

namespace fs = std::filesystem;
using support::ReadBytes;
using support::WriteBytes;

namespace {

// Plays the boards inside one process: At makes a board current by changing the working directory,
// the league record and the session's caller. Join commits a change there, Deliver carries packets
// from outbox to inbound by their To line, and Import makes the receiving board current and takes
// its packets in. A full round for a member's change is therefore Join, Deliver, Import(0),
// Deliver, Import(1), Import(2). Door files and league state are read relative to the working
// directory, so a check without root_ in its path speaks of the board last given to At, Join or
// Import.
const char* const Boards[] = {"HUB", "EAST", "WEST"};
// Runs parallel to Boards: one index gives a board's name and its address, and index 0 is the host
// in each Record.
const char* const Addresses[] = {"21:3/100", "21:3/110", "21:4/7"};

class ReplicationTest : public lobbyfixture::LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    // Absolute, and taken before At moves the working directory, so paths built from it hold
    // whichever board is current.
    root_ = fs::current_path().string();
    // Only the mail folders are made here; a test has to call MakeDoors before its first At, which
    // changes into the door folder.
    for (const char* board : Boards) {
      fs::create_directories(root_ + "/" + board + "/in");
      fs::create_directories(root_ + "/" + board + "/out");
    }
  }
  void TearDown() override {
    // The working directory and the league in use belong to the process, not to the fixture, so
    // both are put back before the base class tears down.
    ASSERT_EQ(platform::ChangeDirectory(root_), 0);
    league::LeaveLeague();
    LobbyTest::TearDown();
  }

  // The boards agree on the name, host, member list and secret; only the own address, the own name
  // and the two mail folders depend on the index. For index 0 Board and Host are the same address.
  league::LeagueFileRecord Record(int board) const {
    league::LeagueFileRecord r;
    r.Name = "WORDS";
    league::ReadAddress(Addresses[board], r.Board);
    r.BoardName = Boards[board];
    league::ReadAddress(Addresses[0], r.Host);
    for (int b = 0; b < 3; ++b) {
      league::MemberRecord m;
      league::ReadAddress(Addresses[b], m.Address);
      m.Name = Boards[b];
      r.Members.push_back(m);
    }
    r.Outbox = root_ + "/" + Boards[board] + "/out";
    r.Inbound = root_ + "/" + Boards[board] + "/in";
    r.Secret = "a secret of the league, long enough";
    return r;
  }

  // Works as the door of that board does, with a caller of it.
  void At(int board, const std::string& caller = "Nobody") {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(platform::ChangeDirectory(root_ + "/" + Boards[board] + "/door"), 0);
    league::UseLeague(Record(board));
    // Has to follow UseLeague, because the stored name takes its board from the league in use:
    // "Ann Lee" becomes "Ann Lee@EAST" on board 1.
    session::DoorSession.UserName = league::LeagueCallerName(caller);
  }

  // The mail moved: every packet of every outbox into the inbound of the board it is for.
  void Deliver() {
    for (const char* board : Boards)
      for (const auto& entry : fs::directory_iterator(root_ + "/" + board + "/out")) {
        const std::string bytes = ReadBytes(entry.path());
        // The leading line break ties the match to the start of a line. The pattern is 6
        // characters long, so the address starts at to + 6 and runs to the next line break: "To:
        // 21:3/110" gives the 8 characters "21:3/110".
        const std::size_t to = bytes.find("\r\nTo: ");
        ASSERT_NE(to, std::string::npos);
        const std::string address = bytes.substr(to + 6, bytes.find("\r\n", to + 6) - to - 6);
        // A packet addressed to none of the three boards stays in its outbox.
        for (int b = 0; b < 3; ++b)
          if (address == Addresses[b])
            fs::rename(entry.path(), root_ + "/" + Boards[b] + "/in/" + entry.path().filename().string());
      }
  }

  league::ImportRecord Import(int board) {
    // The board stays current after the import, so the checks that follow an Import read that
    // board's files, with "Nobody" as the caller.
    At(board);
    return league::ImportPackets();
  }

  // A caller of the board seats themself in the game, as J does under the lock.
  void Join(int board, const std::string& caller, int game) {
    At(board, caller);
    ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
    store::LoadGameIndex();
    // CurrentGame is shared by all the boards of the process and may still hold another board's
    // game. It is reset first, and filled from disk only if this board has a file for the game.
    store::NewGameState();
    if (platform::FileExists(store::GameFileName(game))) store::LoadGame(game);
    // Takes the first free seat and expects there to be one. Seats fill from 1 without gaps, so
    // the seat number serves as the player count below: Bob Ray joining after Ann Lee gets seat 2
    // and the count becomes 2.
    int seat = 1;
    while (!store::GameIndex[game].PlayerNames[seat].empty()) ++seat;
    store::GameIndex[game].PlayerNames[seat] = session::DoorSession.UserName;
    store::CurrentGame.Players[seat].Name = session::DoorSession.UserName;
    store::CurrentGame.PlayerCount = static_cast<int16_t>(seat);
    // Names the command before the commit; the first test then reads the pending change back as
    // "join".
    league::NoteCommand('J');
    store::SaveGameIndex();
    store::SaveGame(game);
    // Index and game file are both saved before this, so one commit covers them, and the lock is
    // held until it is done.
    store::CommitDoorFiles();
    platform::UnlockDoorFiles();
  }

  // The two boards' index and game file are equal byte for byte.
  ::testing::AssertionResult SameFiles(int a, int b, int game) {
    if (Files(a, game) == Files(b, game)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Boards[a] << " and " << Boards[b] << " differ in game " << game;
  }

  std::string Files(int board, int game) {
    // Goes through root_ and not the working directory, so comparing two boards neither depends on
    // the current board nor changes it.
    const std::string door = root_ + "/" + Boards[board] + "/door/";
    return ReadBytes(door + store::GameIndexFileName) + "|" + ReadBytes(door + store::GameFileName(game));
  }

  void MakeDoors() {
    for (const char* board : Boards) fs::create_directories(root_ + "/" + board + "/door");
  }

  std::string root_;
};

TEST_F(ReplicationTest, AMembersChangeComesBackToEveryBoardFromTheHost) {
  MakeDoors();
  Join(1, "Ann Lee", 3);
  // The change is in the spool and waits for the host; nothing is handed over yet.
  At(1);
  league::LeagueStateRecord east = league::ReadLeagueState();
  ASSERT_EQ(east.Pending.size(), 1u);
  EXPECT_EQ(east.Pending[0].What, "join");
  EXPECT_EQ(east.Pending[0].Who, "Ann Lee@EAST");
  // The sequence counts the host's results, so the member's own unconfirmed join leaves it at 0.
  EXPECT_EQ(east.Games[3].Seq, 0u);
  EXPECT_TRUE(league::ChangeWaiting(3));
  EXPECT_FALSE(league::ChangeWaiting(4));
  // Handed to the mailer as soon as it was committed: an outbox keeps the only copy.
  EXPECT_TRUE(east.Spool.empty());
  EXPECT_TRUE(fs::is_empty(league::SpoolFolderName));
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ + "/EAST/out"), fs::directory_iterator()), 1);

  Deliver();
  league::ImportRecord hub = Import(0);
  ASSERT_EQ(hub.Lines.size(), 1u);
  EXPECT_NE(hub.Lines[0].find(": accepted: join of game 3 by Ann Lee@EAST"), std::string::npos)
      << hub.Lines[0];
  EXPECT_EQ(hub.Refused, 0);
  EXPECT_EQ(league::ReadLeagueState().Games[3].Seq, 1u);
  // An accepted packet leaves the inbound folder, and no bad folder was made for it either.
  EXPECT_TRUE(fs::is_empty(root_ + "/HUB/in"));
  Deliver();
  // WEST changed nothing itself, yet gets the result just as EAST does.
  for (int b : {1, 2}) {
    league::ImportRecord r = Import(b);
    ASSERT_EQ(r.Lines.size(), 1u) << Boards[b];
    EXPECT_EQ(r.Refused, 0);
  }
  EXPECT_TRUE(SameFiles(0, 1, 3));
  EXPECT_TRUE(SameFiles(0, 2, 3));
  At(1);
  // The host's result, not the sending, is what ends the wait on the board that made the change.
  EXPECT_TRUE(league::ReadLeagueState().Pending.empty());
  EXPECT_EQ(league::ReadLeagueState().Games[3].Seq, 1u);
  EXPECT_FALSE(league::ChangeWaiting(3));

  // The host's own caller's change goes to both members at once, with the next number.
  Join(0, "Bob Ray", 3);
  Deliver();
  Import(1);
  Import(2);
  EXPECT_TRUE(SameFiles(0, 1, 3));
  EXPECT_TRUE(SameFiles(0, 2, 3));
  At(2);
  EXPECT_EQ(league::ReadLeagueState().Games[3].Seq, 2u);
  store::LoadGameIndex();
  EXPECT_EQ(store::GameIndex[3].PlayerNames[1], "Ann Lee@EAST");
  EXPECT_EQ(store::GameIndex[3].PlayerNames[2], "Bob Ray@HUB");
}

TEST_F(ReplicationTest, OfTwoChangesOnOneGameTheFirstToReachTheHostWins) {
  MakeDoors();
  // Each board still has game 5 empty, so both callers take seat 1 in their own copy and the two
  // changes cannot both stand.
  Join(1, "Ann Lee", 5);
  Join(2, "Cy Dee", 5);
  Deliver();
  league::ImportRecord hub = Import(0);
  ASSERT_EQ(hub.Lines.size(), 2u);
  EXPECT_EQ(hub.Refused, 0) << "a change refused is no packet refused";
  EXPECT_NE(hub.Lines[1].find(", but the change was refused: the game changed before your change reached the "
                                 "league's host"),
            std::string::npos) << hub.Lines[1];
  Deliver();
  Import(1);
  Import(2);
  // This covers the loser too: WEST had written Cy Dee into its own files, and the host's game has
  // replaced that.
  for (int b : {1, 2}) EXPECT_TRUE(SameFiles(0, b, 5)) << Boards[b];
  At(2);
  store::LoadGameIndex();
  EXPECT_EQ(store::GameIndex[5].PlayerNames[1], "Ann Lee@EAST");
  EXPECT_TRUE(store::GameIndex[5].PlayerNames[2].empty());
  EXPECT_TRUE(league::ReadLeagueState().Pending.empty());
  // Read on WEST, the board of the refused caller; the same read on EAST below finds no notice.
  const lobby::EventFileRecord event = lobby::ReadEventFile();
  ASSERT_EQ(event.Notices.size(), 1u);
  EXPECT_EQ(event.Notices[0].Name, "Cy Dee@WEST");
  EXPECT_EQ(event.Notices[0].Text,
            "Your join of Game 5 was refused by the league's host: the game changed before your "
            "change reached the league's host.");
  At(1);
  EXPECT_TRUE(lobby::ReadEventFile().Notices.empty());
}

TEST_F(ReplicationTest, AForgedOrReplayedPacketGoesToBadAndChangesNothing) {
  MakeDoors();
  Join(1, "Ann Lee", 2);
  Deliver();
  const std::string name = fs::directory_iterator(root_ + "/HUB/in")->path().filename().string();
  const std::string good = ReadBytes(root_ + "/HUB/in/" + name);
  // The genuine packet is kept outside the mail folders, so it can be put in the inbound twice
  // more under its first name.
  fs::copy_file(root_ + "/HUB/in/" + name, root_ + "/keep");
  std::string forged = good;
  // Turns "Ann Lee" into "Axn Lee": the length stays the same and only one byte of the content
  // differs.
  forged[forged.find("Ann Lee") + 1] = 'x';
  WriteBytes(root_ + "/HUB/in/" + name, forged);
  league::ImportRecord r = Import(0);
  ASSERT_EQ(r.Lines.size(), 1u);
  EXPECT_EQ(r.Lines[0], name + ": refused: forged");
  EXPECT_EQ(r.Refused, 1);
  EXPECT_TRUE(fs::exists(root_ + "/HUB/in/bad/" + name));
  // The host's door folder had no index before, so its absence shows that the import wrote none.
  EXPECT_FALSE(fs::exists(store::GameIndexFileName));
  EXPECT_EQ(league::ReadLeagueState().Games[2].Seq, 0u);

  // The genuine packet is still accepted under the same file name, so the forged one did not use
  // up its serial.
  fs::copy_file(root_ + "/keep", root_ + "/HUB/in/" + name);
  r = Import(0);
  EXPECT_EQ(r.Refused, 0);
  // Both files are captured after the one accepted import; the replay below must leave them equal
  // byte for byte.
  const std::string afterOne = ReadBytes(store::GameIndexFileName);
  const std::string state = ReadBytes(league::LeagueStateFileName);
  fs::copy_file(root_ + "/keep", root_ + "/HUB/in/" + name);
  r = Import(0);
  ASSERT_EQ(r.Lines.size(), 1u);
  EXPECT_EQ(r.Lines[0], name + ": refused: replayed: serial 1 was taken before");
  EXPECT_EQ(ReadBytes(store::GameIndexFileName), afterOne);
  EXPECT_EQ(ReadBytes(league::LeagueStateFileName), state);
  // Kept beside the forged one, with its reason.
  EXPECT_EQ(ReadBytes(root_ + "/HUB/in/bad/" + name + ".1"), good);
  // The forged packet already has the plain name in bad, so the replayed one gets ".1", and its
  // reason file is that whole name with ".why" added.
  EXPECT_NE(ReadBytes(root_ + "/HUB/in/bad/" + name + ".1.why").find("replayed"), std::string::npos);
}

TEST_F(ReplicationTest, ACallersNameKeepsItsBoardWhateverItsLength) {
  MakeDoors();
  At(1);
  // A stored name has at most 25 characters, and "@EAST" takes 5, which leaves 20 for the caller.
  // "Bartholomew Fitzgerald" has 22 and loses its last two. The 20th character of the third name
  // is a blank, which is dropped as well, so 19 + 5 = 24 are stored.
  struct Case { const char* name; const char* stored; } cases[] = {
      {"Ann Lee", "Ann Lee@EAST"},
      {"Bartholomew Fitzgerald", "Bartholomew Fitzgera@EAST"},  // 25 with the board
      {"Abcdefghijklmnopqrs Tuv", "Abcdefghijklmnopqrs@EAST"},  // no blank before the board
  };
  for (const Case& c : cases) {
    EXPECT_EQ(league::LeagueCallerName(c.name), c.stored) << c.name;
    EXPECT_LE(league::LeagueCallerName(c.name).size(), 25u);
  }
  // The whole part after the @ has to equal the board's name, so EASTER does not pass for EAST,
  // and a name with nothing before the @ belongs to nobody.
  EXPECT_TRUE(league::OfThisBoard("Ann Lee@EAST"));
  EXPECT_FALSE(league::OfThisBoard("Ann Lee@WEST"));
  EXPECT_FALSE(league::OfThisBoard("Ann Lee@EASTER"));
  EXPECT_FALSE(league::OfThisBoard("@EAST"));
  // Outside a league a caller's name is stored without a board.
  league::LeaveLeague();
  EXPECT_EQ(league::LeagueCallerName("Ann Lee"), "Ann Lee");
}

}  // namespace

namespace {

TEST_F(ReplicationTest, AWinnerIsWrittenOnEveryBoardFromTheConfirmedResultOnly) {
  MakeDoors();
  Join(1, "Ann Lee", 6);
  Join(2, "Bo Chan", 6);  // refused at the host: Ann's change reached it first
  Deliver();
  Import(0);
  Deliver();
  Import(1);
  Import(2);
  // The second try starts from the host's result, which has Ann Lee in seat 1, so Bo Chan now gets
  // seat 2 and the change is accepted.
  Join(2, "Bo Chan", 6);
  Deliver();
  Import(0);
  Deliver();
  Import(1);
  Import(2);
  // The game ends on a member: its own board writes no winner until the host confirms.
  At(1, "Ann Lee");
  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
  store::LoadGameIndex();
  store::NewGameState();
  store::LoadGame(6);
  ASSERT_EQ(store::CurrentGame.PlayerCount, 2);
  // The winner is a caller of WEST while the game ends on EAST, so the winner's name has to travel
  // through the host to reach its own board.
  store::CurrentGame.Players[2].Score = 40;
  store::GameIndex[6].Started = store::GameIndex[6].Completed = true;
  store::GameCompleted = true;
  lobby::RecordHighScorer();
  store::SaveGameIndex();
  store::SaveGame(6);
  store::CommitDoorFiles();
  platform::UnlockDoorFiles();
  // Looks in EAST's door folder, still current here, after the commit but before the host has seen
  // the change.
  EXPECT_FALSE(fs::exists(lobby::WinnersFileName));
  Deliver();
  Import(0);
  Deliver();
  Import(1);
  Import(2);
  for (int b = 0; b < 3; ++b) {
    const std::string winners = ReadBytes(root_ + "/" + Boards[b] + "/door/" + lobby::WinnersFileName);
    EXPECT_NE(winners.find("Bo Chan@WEST                   40\r\n"), std::string::npos)
        << Boards[b] << ": " << winners;
    // The second search starts one character past the first hit, so finding nothing means the name
    // stands there once.
    EXPECT_EQ(winners.find("Bo Chan@WEST", winners.find("Bo Chan@WEST") + 1), std::string::npos)
        << "written once";
  }
  // A result seen again writes no second line.
  At(1);
  league::LeagueStateRecord st = league::ReadLeagueState();
  // Three changes were accepted: Ann Lee's join, Bo Chan's second join and the end of the game.
  // The refused join took no number.
  EXPECT_EQ(st.Games[6].Seq, 3u);
}

}  // namespace

namespace {

// The host's results for a member, from the member's outbox of the test, oldest first.
std::vector<fs::path> Waiting(const std::string& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path());
  // A directory_iterator gives its entries in no set order. The tests take the order of the file
  // names as the order of sending, so the sort is needed.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ReplicationTest, ResultsLateOutOfOrderOrLostLeaveAMemberWithTheNewest) {
  MakeDoors();
  // Callers of the host itself, so each join is a result at once, numbered 1 to 3, with one packet
  // for each member.
  for (const char* name : {"Ann Lee", "Bo Chan", "Cy Dee"}) Join(0, name, 7);
  // Three results for EAST: the newest arrives first, one is lost, the oldest comes late.
  std::vector<fs::path> results;
  for (const fs::path& p : Waiting(root_ + "/HUB/out"))
    if (ReadBytes(p).find("\r\nTo: 21:3/110\r\n") != std::string::npos) results.push_back(p);
  ASSERT_EQ(results.size(), 3u);
  fs::rename(results[2], root_ + "/EAST/in/" + results[2].filename().string());
  league::ImportRecord r = Import(1);
  ASSERT_EQ(r.Lines.size(), 1u);
  EXPECT_NE(r.Lines[0].find("accepted: game 7 sequence 3"), std::string::npos) << r.Lines[0];
  // EAST has seen neither result 1 nor 2 and still equals the host, so a result carries the whole
  // game and not just the difference from the one before.
  EXPECT_TRUE(SameFiles(0, 1, 7));
  fs::remove(results[1]);
  fs::rename(results[0], root_ + "/EAST/in/" + results[0].filename().string());
  r = Import(1);
  ASSERT_EQ(r.Lines.size(), 1u);
  // A late result is accepted as a packet but not applied: sequence 1 is below the 3 already held,
  // and the files and the sequence stay as they were.
  EXPECT_NE(r.Lines[0].find("accepted: game 7 sequence 1 (held already)"), std::string::npos)
      << r.Lines[0];
  EXPECT_EQ(r.Refused, 0);
  EXPECT_TRUE(SameFiles(0, 1, 7));
  EXPECT_EQ(league::ReadLeagueState().Games[7].Seq, 3u);
}

TEST_F(ReplicationTest, AChangeWaitingMoreThanADayAsksTheHostForTheGameAgain) {
  MakeDoors();
  Join(1, "Ann Lee", 8);
  // The change is lost on the way; a day later the member asks again.
  for (const fs::path& p : Waiting(root_ + "/EAST/out")) fs::remove(p);
  At(1);
  league::LeagueStateRecord st = league::ReadLeagueState();
  ASSERT_EQ(st.Pending.size(), 1u);
  std::vector<std::string> lines;
  league::HandOverPackets(lines);
  EXPECT_TRUE(fs::is_empty(root_ + "/EAST/out")) << "not a day yet";
  st.Pending[0].Date = "2020-01-01 00:00";
  // HandOverPackets is given only the vector for its lines, so the older date has to reach it
  // through the saved state, written under the lock and committed.
  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
  league::SaveLeagueState(st);
  store::CommitDoorFiles();
  platform::UnlockDoorFiles();
  league::HandOverPackets(lines);
  const std::vector<fs::path> asked = Waiting(root_ + "/EAST/out");
  ASSERT_EQ(asked.size(), 1u);
  // The member asks for the host's game; it does not send the lost join a second time.
  EXPECT_NE(ReadBytes(asked[0]).find("\r\nKind: REQUEST\r\n"), std::string::npos);
  Deliver();
  league::ImportRecord hub = Import(0);
  ASSERT_EQ(hub.Lines.size(), 1u);
  EXPECT_NE(hub.Lines[0].find("accepted: game 8 sent again"), std::string::npos) << hub.Lines[0];
  Deliver();
  Import(1);
  // The host never had the join: the member's copy is the host's empty game again.
  EXPECT_FALSE(fs::exists(root_ + "/EAST/door/" + store::GameFileName(8)));
  At(1);
  EXPECT_EQ(league::StateHash(8, league::GameStateBytes(8)), "");
  store::LoadGameIndex();
  EXPECT_TRUE(store::IsEmptySlot(8));
  EXPECT_TRUE(league::ReadLeagueState().Pending.empty());
  const lobby::EventFileRecord event = lobby::ReadEventFile();
  ASSERT_EQ(event.Notices.size(), 1u);
  EXPECT_EQ(event.Notices[0].Name, "Ann Lee@EAST");
  EXPECT_EQ(event.Notices[0].Text, "Your join of Game 8 did not reach the league's host and was undone.");
}

}  // namespace

namespace {

TEST_F(ReplicationTest, AMemberChangesOnlyItsOwnCallersSeats) {
  MakeDoors();
  // Puts Bo Chan@WEST in seat 1 on all three boards, the seat that EAST then tries to change.
  Join(2, "Bo Chan", 4);
  Deliver();
  Import(0);
  Deliver();
  Import(1);
  Import(2);
  struct Case {
    const char* what;
    void (*change)(store::GameIndexRecord&);
    const char* reason;
  } cases[] = {
      {"seats another board's caller", [](store::GameIndexRecord& r) { r.PlayerNames[2] = "Mal Lory@WEST"; },
       "a change that seats a caller of another board"},
      {"unseats another board's caller", [](store::GameIndexRecord& r) { r.PlayerNames[1] = ""; },
       "a change that unseats a caller of another board"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    At(1, "Ann Lee");
    ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
    store::LoadGameIndex();
    league::LeagueStateRecord st = league::ReadLeagueState();
    // The head is the hash of the game before the change, so the change that follows starts from
    // the game the host has. The hash is taken after LoadGameIndex, which brings in this board's
    // index.
    st.Games[4].Head = league::StateHash(4, league::GameStateBytes(4));  // as the host has it
    league::SaveLeagueState(st);
    store::CommitDoorFiles();
    platform::UnlockDoorFiles();
    // The seat change gets a lock and a commit of its own, apart from the one that stored the
    // head.
    ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
    store::LoadGameIndex();
    c.change(store::GameIndex[4]);
    store::SaveGameIndex();
    store::CommitDoorFiles();
    platform::UnlockDoorFiles();
    Deliver();
    // At and ImportPackets are called separately here, because the host's index has to be read
    // between them for the comparison below.
    At(0);
    const std::string before = ReadBytes(store::GameIndexFileName);
    league::ImportRecord r = league::ImportPackets();
    ASSERT_EQ(r.Lines.size(), 1u);
    EXPECT_NE(r.Lines[0].find(std::string(": refused: ") + c.reason), std::string::npos) << r.Lines[0];
    EXPECT_EQ(ReadBytes(store::GameIndexFileName), before);
    // The member's copy goes back to the host's when it asks again.
    fs::copy_file(root_ + "/HUB/door/" + store::GameIndexFileName,
                  root_ + "/EAST/door/" + store::GameIndexFileName, fs::copy_options::overwrite_existing);
  }
}

}  // namespace
