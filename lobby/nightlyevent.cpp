// The nightly event over the nine games: each game is looked at under the door's exclusive
// lock with its files read afresh, so callers on other nodes and the event never undo each
// other's changes, and each change lands with "Event.Dat" in one step.
#include "lobby/nightlyevent.h"

#include <algorithm>

#include "lobby/dialogue.h"
#include "lobby/eventfile.h"
#include "lobby/finalscores.h"
#include "lobby/freshfiles.h"
#include "lobby/gamechanges.h"
#include "lobby/leaving.h"
#include "platform/doorfiles.h"
#include "platform/dos.h"
#include "session/calllog.h"
#include "session/console.h"
#include "session/session.h"
#include "session/stamps.h"
#include "session/textutil.h"
#include "store/commit.h"
#include "store/gamechange.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace lobby {

namespace {

using session::CalendarMinutes;
using session::MinutesADay;
// The tries are counted anew for every game, so a run that finds the files busy throughout spends
// the full wait on each of the nine games.
constexpr int LockTries = 12;  // of five seconds each: a minute for a long save on another node

// Read once at the start of a run, so every game is measured against the same moment however long
// the locks take.
struct NowRecord {
  long Minutes = 0;
  int Year = 0;
  std::string Stamp;  // "YYYY-MM-DD HH:MM", as "Event.Dat" keeps its dates
};

// Handed by reference from game to game. Actions also counts what a dry run would have done, while
// Changed is set only after a real change and decides whether the bulletin is rewritten.
struct RunRecord {
  EventOptionsRecord Options;
  NowRecord Now;
  int Actions = 0;
  bool Changed = false;
};

// Reads exactly count digits at text[at..]; false otherwise.
bool Digits(const std::string& text, std::size_t& at, std::size_t low, std::size_t high,
            int& value) {
  // Reading stops after high digits, so in "123/" with a high of 2 the "3" is left for the next
  // Expect to refuse. The position moves on even when too few digits were found.
  std::size_t n = 0;
  value = 0;
  while (at + n < text.size() && n < high && text[at + n] >= '0' && text[at + n] <= '9')
    value = value * 10 + (text[at + n++] - '0');
  at += n;
  return n >= low;
}

// Moves the position only on a match. Since Digits and Expect step only over characters they have
// read, the position never passes the end of the text, where compare would throw.
bool Expect(const std::string& text, std::size_t& at, const std::string& what) {
  if (text.compare(at, what.size(), what) != 0) return false;
  at += what.size();
  return true;
}

NowRecord TakeNow() {
  uint16_t year, month, day, weekday, hour, minute, second, hundredths;
  platform::GetDate(year, month, day, weekday);
  platform::GetTime(hour, minute, second, hundredths);
  NowRecord now;
  now.Year = year;
  now.Minutes = CalendarMinutes(year, month, day, hour, minute);
  now.Stamp = session::Stamp(year, month, day, hour, minute);
  return now;
}

// A dry run prints its line with a prefix but writes nothing to the call log.
void Say(RunRecord& run, int game, const std::string& name, const std::string& text) {
  const std::string line = (run.Options.DryRun ? "(dry run) " : "") + text;
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
  if (run.Options.DryRun) return;
  // The game becomes one bit of a mask: game 3 gives 8, and 0 stands for no game.
  session::LogCallAction(name, text, game == 0 ? 0 : static_cast<uint16_t>(1u << game));
}

std::string GameText(int game) { return "Game " + std::to_string(game); }

// When the event first saw a turn or an end that carries no date of its own, under the key
// that tells it from another one in the same slot; a first sighting is now (recorded in memory,
// and so in the file unless the run is dry).
long FirstSeen(RunRecord& run, EventFileRecord& memory, int game, char what,
               const std::string& key) {
  long minutes = run.Now.Minutes;
  bool kept = false;
  std::erase_if(memory.Seen, [&](const FirstSeenRecord& s) {
    if (s.Game != game || s.What != what) return false;
    // StampMinutes fills minutes as a side effect, so the kept entry also supplies the result. A
    // second entry with the same key falls through and is erased.
    if (s.Key == key && !kept && session::StampMinutes(s.When, minutes)) {
      kept = true;
      return false;
    }
    return true;  // another turn's or another game's, or unreadable: forgotten
  });
  if (!kept) {
    // Set again, so that the result does not depend on what a failed reading of a stamp did to
    // minutes.
    minutes = run.Now.Minutes;
    memory.Seen.push_back(FirstSeenRecord{game, what, key, run.Now.Stamp});
  }
  return minutes;
}

// Called when the mark no longer applies, so that a later turn or end in the same slot starts its
// own count.
void ForgetSeen(EventFileRecord& memory, int game, char what) {
  std::erase_if(memory.Seen,
                [&](const FirstSeenRecord& s) { return s.Game == game && s.What == what; });
}

// The pointer leads into memory.Missed, so it must not be used once entries have been added or
// erased; StalledTurn takes a new one after its push_back.
MissedTurnsRecord* FindMissed(EventFileRecord& memory, int game, const std::string& name) {
  for (MissedTurnsRecord& m : memory.Missed)
    if (m.Game == game && m.Name == name) return &m;
  return nullptr;
}

// The turn passed for its player exactly as a pass and Q of the game screen pass it.
void PassTurn(int game, const std::string& name) {
  const store::GameChange passed = PassChange(store::HeldGame(game), name, session::DateTimeText());
  if (passed.Refused()) return;  // the turn is the player's: StalledTurn found it so
  store::HoldGame(passed.Game);
  store::SaveGame(game);
}

// The latest last-played date of any seat is taken as the moment the present turn began, because
// that play is what handed the turn on. The wait since then decides between nothing, a pass and a
// removal.
void StalledTurn(RunRecord& run, EventFileRecord& memory, int game) {
  const EventOptionsRecord& o = run.Options;
  store::GameIndexRecord& record = store::GameIndex[game];
  store::NewGameState();
  store::LoadGame(game);
  long began = -1;
  for (int p = 1; p <= store::MaxPlayers; ++p) {
    if (record.PlayerNames[p].empty() || record.LastPlayed[p].empty()) continue;
    long at = 0;
    // One unreadable date stops the work on the whole game: leaving it out could make the turn
    // look older than it is and cost a player the turn.
    if (!LastPlayedMinutes(record.LastPlayed[p], run.Now.Minutes, run.Now.Year, at)) {
      Say(run, game, record.PlayerNames[p],
          GameText(game) + ": the last-played date \"" + record.LastPlayed[p] + "\" of " +
              record.PlayerNames[p] + " cannot be read; the game is left alone");
      return;
    }
    began = std::max(began, at);
  }
  const std::string name = record.CurrentPlayer;  // a copy: the pass moves the turn on
  if (began < 0) {
    // With no dates at all, the wait runs from the first event that saw this turn. The key joins
    // play number and name, as in "14 Ann", so a change of either starts a new wait, and a first
    // sighting gives a wait of zero.
    began = FirstSeen(run, memory, game, 'T', std::to_string(store::CurrentGame.PlayNumber) + " " + name);
  } else {
    ForgetSeen(memory, game, 'T');
  }
  const long waited = run.Now.Minutes - began;
  // The test is strict: with PassAfterDays at 3, a wait of exactly three days is left alone and
  // one minute more is acted on.
  if (waited <= o.PassAfterDays * MinutesADay) return;
  if (!store::FindPlayerInGame(static_cast<char>('0' + game), name)) return;
  const int seat = store::PlayerPosition;
  const std::string days = std::to_string(waited / MinutesADay);
  MissedTurnsRecord* missed = FindMissed(memory, game, name);
  // Earlier misses count only while the player's date is still the one noted after the last pass.
  // A player who has played since then has another date and starts again from 0.
  const int before = missed != nullptr && missed->LastPlayed == record.LastPlayed[seat] ? missed->Count : 0;
  ++run.Actions;
  // The turn now being missed is included: with RemoveAfterPasses at 3 and two passes noted, 2 + 1
  // reaches 3 and the player is removed instead of passed a third time.
  if (o.RemoveAfterPasses > 0 && before + 1 >= o.RemoveAfterPasses) {
    const std::string turns = std::to_string(before + 1);
    Say(run, game, name,
        GameText(game) + ": " + name + (o.DryRun ? " would be" : " was") + " removed after " +
            turns + " missed turns");
    if (o.DryRun) return;
    store::SelectedGame = static_cast<int16_t>(game);
    SaveLeaving(MissedTurnsChange(store::HeldGame(game), name));
    std::erase_if(memory.Missed, [&](const MissedTurnsRecord& m) { return m.Game == game && m.Name == name; });
    AddNotice(memory, name, "You were removed from " + GameText(game) + " after " + turns + " missed turns");
    // The index is looked at again after the removal, since a game of two players has just been
    // finished by it.
    if (store::GameIndex[game].Completed) {
      Say(run, game, "-", GameText(game) + ": finished, as one player was left");
    }
  } else {
    Say(run, game, name,
        GameText(game) + ": the turn of " + name + (o.DryRun ? " would be" : " was") +
            " passed after " + days + " days");
    if (o.DryRun) return;
    PassTurn(game, name);
    if (missed == nullptr) {
      memory.Missed.push_back(MissedTurnsRecord{game, name, 0, ""});
      missed = &memory.Missed.back();
    }
    missed->Count = before + 1;
    // Read after PassTurn, so that it is the date the next run will find if the player has still
    // not played; the comparison that keeps the count depends on it.
    missed->LastPlayed = store::GameIndex[game].LastPlayed[seat];
    AddNotice(memory, name, "Your turn in " + GameText(game) + " was passed after " + days + " days");
  }
  run.Changed = true;
}

void EndedGame(RunRecord& run, EventFileRecord& memory, int game) {
  const EventOptionsRecord& o = run.Options;
  // A copy, because the slot is replaced below and the players' names are still needed for their
  // notices.
  const store::GameIndexRecord record = store::GameIndex[game];
  // An end carries no date, so ClearAfterDays runs from the first event that saw the game
  // completed, not from the end itself.
  const long ended = FirstSeen(run, memory, game, 'E', record.PlayerNames[1]);
  const long waited = run.Now.Minutes - ended;
  if (waited <= o.ClearAfterDays * MinutesADay) return;
  ++run.Actions;
  Say(run, game, "-",
      GameText(game) + (o.DryRun ? " would be" : " was") + " cleared, " +
          std::to_string(waited / MinutesADay) + " days after it ended");
  if (o.DryRun) return;
  // A completed game always has its file: a damaged one never gets here.
  const store::GameChange cleared = KillChange(store::HeldGame(game), true);
  DeleteGameFile(game);
  store::HoldGame(cleared.Game);
  store::SaveGameIndex();
  ClearRemovedScore(game);
  store::ChangedGames = static_cast<uint16_t>(store::ChangedGames | (1u << game));
  ForgetEventGame(memory, game);
  for (int p = 1; p <= store::MaxPlayers; ++p)
    if (!record.PlayerNames[p].empty()) AddNotice(memory, record.PlayerNames[p], GameText(game) + " was cleared");
  run.Changed = true;
}

// One game under the lock held by the caller: the index and "Event.Dat" as they are now.
void EventOnGame(RunRecord& run, int game) {
  // Read again for each game, since the lock was released after the previous one and another node
  // may have saved in between.
  store::LoadGameIndex();
  EventFileRecord memory = ReadEventFile();
  const std::string before = EventFileText(memory);
  const store::GameIndexRecord& record = store::GameIndex[game];
  // The order of the cases matters: the game file is checked before StalledTurn loads it, and
  // Completed is tested before Started so that a finished game is not treated as one with a turn
  // waiting.
  if (store::IsEmptySlot(game)) {
    ForgetEventGame(memory, game);
  } else if (!store::GameFileLoadable(game)) {
    Say(run, game, "-", GameText(game) + ": its game file is missing; the game is left alone");
  } else if (record.Completed) {
    std::erase_if(memory.Missed, [game](const MissedTurnsRecord& m) { return m.Game == game; });
    ForgetSeen(memory, game, 'T');
    if (run.Options.ClearAfterDays > 0) EndedGame(run, memory, game);
  } else if (record.Started) {
    ForgetSeen(memory, game, 'E');
    if (run.Options.PassAfterDays > 0) StalledTurn(run, memory, game);
  }
  // Comparing the texts saves the file also when only a first sighting was added or forgotten,
  // without which a wait would never build up from one run to the next.
  if (!run.Options.DryRun && EventFileText(memory) != before) SaveEventFile(memory);
}

// On true the caller holds the lock and must release it with UnlockDoorFiles.
bool LockPatiently(platform::DoorLock kind) {
  for (int i = 0; i < LockTries; ++i)
    if (platform::LockDoorFiles(kind)) return true;
  return false;
}

}  // namespace

// Takes "12/21/90  3:07 PM" strictly from left to right, with two spaces before the hour, which
// may have one digit or two. Minutes may already be overwritten when the answer is false, as with
// a date too far ahead.
bool LastPlayedMinutes(const std::string& text, long nowMinutes, int nowYear, long& minutes) {
  std::size_t at = 0;
  int m = 0, d = 0, yy = 0, h = 0, min = 0;
  if (!Digits(text, at, 2, 2, m) || !Expect(text, at, "/") || !Digits(text, at, 2, 2, d) ||
      !Expect(text, at, "/") || !Digits(text, at, 2, 2, yy) || !Expect(text, at, "  ") ||
      !Digits(text, at, 1, 2, h) || !Expect(text, at, ":") || !Digits(text, at, 2, 2, min))
    return false;
  const bool pm = text.compare(at, 3, " PM") == 0;
  if (!pm && text.compare(at, 3, " AM") != 0) return false;
  if (at + 3 != text.size() || h < 1 || h > 12 || min > 59) return false;
  // The century that puts the year nearest to now: "99" read in 2026 is 2099 only from 2050.
  int year = nowYear - nowYear % 100 + yy;
  // The result lies from 49 years before nowYear to 50 after: in 2026, "76" stays 2076 and "77"
  // becomes 1977.
  if (year > nowYear + 50) year -= 100;
  else if (year <= nowYear - 50) year += 100;
  // Checked only once the century is settled, because whether 02/29 exists depends on the full
  // year.
  if (!session::ValidDate(year, m, d)) return false;
  // The remainder turns 12 into 0 before the afternoon is added: 12 AM gives 0, 12 PM gives 12 and
  // 3 PM gives 15.
  minutes = CalendarMinutes(year, m, d, h % 12 + (pm ? 12 : 0), min);
  return minutes <= nowMinutes + MinutesADay;
}

// The lock is taken and released game by game, so callers on other nodes can get in between. A
// game whose lock could not be had is skipped, and the rest are still tried.
int RunNightlyEvent(const EventOptionsRecord& options) {
  RunRecord run;
  run.Options = options;
  run.Now = TakeNow();
  const platform::DoorLock kind =
      options.DryRun ? platform::DoorLock::Shared : platform::DoorLock::Exclusive;
  bool busy = false;
  for (int game = 1; game <= store::GameCount; ++game) {
    if (!LockPatiently(kind)) {
      Say(run, game, "-", GameText(game) + ": the game files stayed busy; left for the next event");
      busy = true;
      continue;
    }
    EventOnGame(run, game);
    // The commit must come before the unlock, or another node could read the files before this
    // game's change is complete.
    store::CommitDoorFiles();
    platform::UnlockDoorFiles();
  }
  if (run.Changed) {
    session::DoorSession.GamesChanged = true;
    WriteDoorBulletin();
  }
  const std::string summary = std::to_string(run.Actions) + (run.Actions == 1 ? " action" : " actions");
  if (!options.DryRun) session::LogRunEnd("event done: " + summary);
  std::fputs(((options.DryRun ? "(dry run) " : "") + std::string("Event done: ") + summary + "\n").c_str(), stdout);
  std::fflush(stdout);
  return busy ? EventBusyExitCode : 0;
}

void TellEventNotices() {
  // Spares the call a wait for the exclusive lock when no event file exists.
  if (!platform::FileExists(EventFileName)) return;
  // Without the lock nothing is shown or removed, so the notices keep until a later call.
  if (!LockForChange()) return;
  EventFileRecord memory = ReadEventFile();
  std::vector<std::string> mine;
  const std::string& name = session::DoorSession.UserName;
  std::erase_if(memory.Notices, [&](const NoticeRecord& n) {
    if (n.Name != name) return false;
    mine.push_back(n.Text);
    return true;
  });
  // The shortened list is saved, committed and unlocked before anything is shown, so no lock is
  // held during the pause and a caller who drops off there will not see the notices again.
  if (!mine.empty()) SaveEventFile(memory);
  store::CommitDoorFiles();
  EndChange();
  if (mine.empty()) return;
  Clear();
  Colour(BoldCyan);
  OutLine("While you were away:");
  OutLine(" ");
  Colour(BoldYellow);
  for (const std::string& text : mine) OutLine(text);
  OutLine(session::ColourReset);
  Pause();
}

}  // namespace lobby
