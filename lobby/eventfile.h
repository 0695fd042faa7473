// "Event.Dat", what the nightly event remembers between its runs and what it has to tell the
// players: the turns it passed for each player in a row, when it first saw a turn that has no
// date of its own or a game that had ended, and the notices waiting for each player's next
// call. A text file of the door directory, one entry a line, fields apart by tabs, replaced
// whole under the door lock together with the games the event changed.
#pragma once
#include <string>
#include <vector>

namespace lobby {

inline constexpr const char* EventFileName = "Event.Dat";

// The turns of one player in one game that the event passed one after another. LastPlayed is
// what the event wrote into the player's date in the index: while the date still reads so,
// the player has not ended a turn since, and the next pass is one more in a row.
struct MissedTurnsRecord {
  int Game = 0;
  std::string Name;
  int Count = 0;
  std::string LastPlayed;
};

// When the event first saw something that carries no date of its own: a started game whose
// players have no last-played date yet (What 'T', Key the play number and the current player)
// or a completed game (What 'E', Key its first player). When is "YYYY-MM-DD HH:MM".
struct FirstSeenRecord {
  int Game = 0;
  char What = 'T';
  std::string Key;
  std::string When;
};

struct NoticeRecord {
  std::string Name;
  std::string Text;
};

struct EventFileRecord {
  std::vector<MissedTurnsRecord> Missed;
  std::vector<FirstSeenRecord> Seen;
  std::vector<NoticeRecord> Notices;
};

// The file as it is now; a missing file is an empty record, a line that does not read as an
// entry is dropped (the event then knows less, which only ever makes it wait longer).
EventFileRecord ReadEventFile();
// Replaces the file (gathered with the other changes under the lock); an empty record deletes it.
void SaveEventFile(const EventFileRecord& record);

// The text of the file and back, for the tests and the fuzzing of the reader.
std::string EventFileText(const EventFileRecord& record);
EventFileRecord ParseEventFile(const std::string& text);

// Forgets everything about a game (its slot was cleared or is empty again).
void ForgetEventGame(EventFileRecord& record, int game);
// Adds a notice for a player; a player who never calls again keeps at most the newest few.
void AddNotice(EventFileRecord& record, const std::string& name, const std::string& text);

}  // namespace lobby
