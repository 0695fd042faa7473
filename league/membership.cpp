// The league this door directory plays in, and its callers' names as the files store them.
#include "league/membership.h"

#include <algorithm>

#include "league/leaguestate.h"

namespace league {

namespace {

LeagueFileRecord League;
bool Active = false;

constexpr std::size_t NameWidth = 25;

}  // namespace

void SetCurrentLeague(const LeagueFileRecord& league) {
  League = league;
  Active = true;
}

void ClearCurrentLeague() {
  League = LeagueFileRecord{};
  Active = false;
}

bool InLeague() { return Active; }
bool IsLeagueHost() { return Active && league::IsHost(League); }
const LeagueFileRecord& CurrentLeague() { return League; }

std::string LeagueCallerName(const std::string& name) {
  if (!Active) return name;
  const std::string suffix = "@" + League.BoardName;
  // A board named NORTH gives the six-character suffix "@NORTH", which leaves 19 characters for
  // the name; a suffix of 25 or more leaves none. Spaces at the cut go too, so that none stands
  // before the "@".
  std::string own = name.substr(0, NameWidth > suffix.size() ? NameWidth - suffix.size() : 0);
  while (!own.empty() && own.back() == ' ') own.pop_back();
  return own + suffix;
}

bool OfThisBoard(const std::string& storedName) {
  if (!Active) return true;
  const std::string suffix = "@" + League.BoardName;
  // The strict comparison keeps a bare "@BOARD" with no name before it from counting as a caller.
  return storedName.size() > suffix.size() &&
         storedName.compare(storedName.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string TypedPlayerName(const std::string& typed) {
  if (!Active) return typed;
  // The last "@" divides name and board, so "Ann@north" becomes "Ann@NORTH"; a name typed with its
  // board is not cut to the file width here.
  const std::size_t at = typed.rfind('@');
  if (at == std::string::npos) return LeagueCallerName(typed);
  std::string board = typed.substr(at + 1);
  for (char& c : board)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return typed.substr(0, at) + "@" + board;
}

bool ChangeWaiting(int game) {
  // The host's own changes need no confirmation, so it answers without reading the state.
  if (!Active || IsLeagueHost()) return false;
  const LeagueStateRecord st = ReadLeagueState();
  return std::any_of(st.Pending.begin(), st.Pending.end(),
                     [game](const PendingRecord& c) { return c.Game == game; });
}

}  // namespace league
