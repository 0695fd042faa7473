// The league's replication: the hook that turns a group's changes to the games into packets,
// the import of the packets that arrived and the hand-over of the spool to the mailer.
#include "league/replication.h"

#include <algorithm>

#include "league/leaguestate.h"
#include "league/mailer.h"
#include "league/packet.h"
#include "lobby/eventfile.h"
#include "lobby/finalscores.h"
#include "platform/doorfiles.h"
#include "platform/dos.h"
#include "platform/spool.h"
#include "session/session.h"
#include "session/stamps.h"
#include "store/commit.h"
#include "store/gamefile.h"
#include "store/gameindex.h"
#include "store/indexrecord.h"

namespace league {

namespace {

std::string Command = "turn";

const char* const ChangedFirst = "the game changed before your change reached the league's host";

// The words a member's change may carry; kill and finish are the host's own.
const char* const MemberWords[] = {"join", "vote", "turn", "concede", "remove", "event"};

// Thrown by Refuse to give up on one inbound packet. ImportPackets catches it, discards the group
// and moves the packet away, so code that must keep a change or send an answer has to return
// instead of refusing.
struct Refusal {
  std::string Reason;
};

[[noreturn]] void Refuse(const std::string& reason) { throw Refusal{reason}; }

// A field value holds printable ASCII only: any other byte of a name (and '%') as %XX.
std::string Escaped(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // The unsigned cast matters where char is signed: a byte above 0x7F would otherwise give a
    // negative index into digits. "%" itself is byte 0x25 and becomes "%25", so that Unescaped can
    // tell it from an escape.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b > 0x7E || c == '%') {
      out += '%';
      out += digits[b >> 4];
      out += digits[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Undoes Escaped: "%25" gives 2 * 16 + 5 = 37, the "%" itself. A "%" without two upper-case hex
// digits after it is kept as it stands and is no error.
std::string Unescaped(const std::string& text) {
  auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() + 0 && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Takes decimal digits only, no sign or space. Ten digits at most cannot overflow stoull, and the
// check after it turns away 4294967296 and up. On failure value is left untouched.
bool ReadNumber(const std::string& text, uint32_t& value) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long long v = std::stoull(text);
  if (v > UINT32_MAX) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

std::string SpoolPath(const std::string& name) { return std::string(SpoolFolderName) + "/" + name; }

void Check(int rc) {
  if (rc != 0) platform::RunError(rc);
}

// Writes the packet into the spool folder, in the group, for the board at address to.
void Spool(LeagueStateRecord& st, PacketRecord& packet, const std::string& kind,
           const AddressRecord& to) {
  // One counter numbers the packets to all receivers: a host answering three members may use 10,
  // 11 and 12, and each member then sees gaps, which TakeSerial allows. The new value lasts only
  // if the caller saves st in the same group.
  const uint32_t serial = ++st.Serial;
  packet.Fields.insert(packet.Fields.begin(),
                       {{"League", CurrentLeague().Name},
                        {"From", AddressText(CurrentLeague().Board)},
                        {"To", AddressText(to)},
                        {"Serial", std::to_string(serial)},
                        {"Kind", kind}});
  const std::string bytes = WritePacket(packet, CurrentLeague().Secret);
  if (bytes.empty()) platform::RunError(platform::ErrDiskWrite);
  Check(platform::MakeDirectory(SpoolFolderName));
  const std::string name = PacketFileName(CurrentLeague().Board, serial);
  Check(platform::SaveFileAtomic(SpoolPath(name), bytes.data(), bytes.size()));
  st.Spool.push_back(SpoolRecord{name, AddressText(to)});
}

// Seq and Applied are read from st at the time of the call, so both must be brought up to date
// first. A zero refused or requested leaves its field out, which TakeResult reads as zero again.
void SendResult(LeagueStateRecord& st, int game, const AddressRecord& to, const std::string& state,
                uint32_t refused = 0, const std::string& reason = "", uint32_t requested = 0) {
  PacketRecord packet;
  SetField(packet, "Game", std::to_string(game));
  SetField(packet, "Seq", std::to_string(st.Games[game].Seq));
  SetField(packet, "Applied", std::to_string(MemberState(st, AddressText(to)).Applied));
  if (refused != 0) {
    SetField(packet, "Refused", std::to_string(refused));
    SetField(packet, "Reason", reason);
  }
  if (requested != 0) SetField(packet, "Requested", std::to_string(requested));
  packet.Body = Deflate(state);
  Spool(st, packet, "RESULT", to);
}

// The decoder gets a bare pointer and no length, so state must come from GameStateBytes or have
// passed StateOf.
bool StateCompleted(const std::string& state) {
  return store::DecodeIndexRecord(reinterpret_cast<const uint8_t*>(state.data())).Completed;
}

// The game, as the group now holds it, gives its winner to "Winners.Blt".
void RecordWinner(int game) {
  store::LoadGameIndex();
  store::NewGameState();
  store::LoadGame(game);
  lobby::WinnersFromHostOnly = false;
  lobby::RecordHighScorer();
  lobby::WinnersFromHostOnly = !IsLeagueHost();
  store::NewGameState();
}

// Puts a confirmed state into the files; a completed game new to this board names its winner.
void PutConfirmed(LeagueStateRecord& st, int game, const std::string& state) {
  const std::string hash = StateHash(game, state);
  // Compared with the last confirmed state, not with the files: a member's own finishing turn is
  // already in its files when the host's result comes, and the winner must still be named then.
  // Confirmed may therefore be updated only after this call.
  const bool newEnd = StateCompleted(state) && hash != st.Games[game].Confirmed;
  if (hash != StateHash(game, GameStateBytes(game))) PutGameState(game, state);
  if (newEnd) RecordWinner(game);
}

std::string StateOf(const PacketRecord& packet, int game) {
  std::string state;
  if (!Inflate(packet.Body, MaxStateBytes, state) || !GameStateValid(game, state))
    Refuse("the body is no valid game state");
  return state;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() > suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// What a member's change does to seats that are not its board's, or "": a board seats, unseats
// and moves for its own callers only.
std::string ForeignChange(const std::string& before, const std::string& after,
                          const std::string& suffix) {
  const store::GameIndexRecord old = store::DecodeIndexRecord(reinterpret_cast<const uint8_t*>(before.data()));
  const store::GameIndexRecord now = store::DecodeIndexRecord(reinterpret_cast<const uint8_t*>(after.data()));
  // Seats are compared by name and not by number, so a caller who moves from seat 2 to seat 3
  // counts as neither joined nor left.
  auto seated = [](const store::GameIndexRecord& r, const std::string& name) {
    for (int p = 1; p <= store::MaxPlayers; ++p)
      if (r.PlayerNames[p] == name) return true;
    return false;
  };
  for (int p = 1; p <= store::MaxPlayers; ++p) {
    const std::string& joined = now.PlayerNames[p];
    if (!joined.empty() && !seated(old, joined) && !EndsWith(joined, suffix))
      return "a change that seats a caller of another board";
    const std::string& left = old.PlayerNames[p];
    if (!left.empty() && !seated(now, left) && !EndsWith(left, suffix))
      return "a change that unseats a caller of another board";
  }
  // Only a started game with a current player is checked here. If the turn is with "Ann@SOUTH", a
  // change from board NORTH must leave CurrentPlayer as it is; if it is with a caller of NORTH, it
  // may pass to anyone.
  if (old.Started && !old.CurrentPlayer.empty() && old.CurrentPlayer != now.CurrentPlayer &&
      !EndsWith(old.CurrentPlayer, suffix))
    return "a change that ends the turn of a caller of another board";
  return "";
}

// The host takes a member's change when the game is still what the change was made on.
std::string TakeChange(LeagueStateRecord& st, const PacketRecord& p, const AddressRecord& from,
                       uint32_t serial, int game, bool& changed) {
  const MemberRecord* member = FindMember(CurrentLeague(), from);
  const std::string who = Unescaped(FieldOf(p, "Who"));
  const std::string what = FieldOf(p, "What");
  const std::string suffix = "@" + member->Name;
  if (who.size() <= suffix.size() || who.compare(who.size() - suffix.size(), suffix.size(), suffix) != 0)
    Refuse("a change in the name of a caller of another board");
  if (std::find(std::begin(MemberWords), std::end(MemberWords), what) == std::end(MemberWords))
    Refuse(what == "kill" || what == "finish" ? "a change only the league's host can make"
                                              : "a change \"" + what + "\" is not known");
  const std::string state = StateOf(p, game);
  MemberStateRecord& m = MemberState(st, AddressText(from));
  // Raised even if the change is then turned down for its base, because the member settles its
  // pending changes up to this number. The maximum keeps a packet that arrives late from lowering
  // it.
  m.Applied = std::max(m.Applied, serial);
  const std::string now = StateHash(game, GameStateBytes(game));
  const std::string said = what + " of game " + std::to_string(game) + " by " + who;
  // Two boards may change the same game at sequence 7. The first to arrive makes it 8; the second
  // still names the hash of 7 as Base and is answered with the current state. Returning instead of
  // refusing keeps that answer and the taken serial in the group.
  if (now != FieldOf(p, "Base")) {
    SendResult(st, game, from, GameStateBytes(game), serial, ChangedFirst);
    return "accepted: " + said + ", but the change was refused: " + ChangedFirst;
  }
  if (const std::string why = ForeignChange(GameStateBytes(game), state, suffix); !why.empty())
    Refuse(why);
  // An unchanged state gives PacketsForChanges nothing to find at the commit, so the answer that
  // settles the member's pending change has to be sent from here.
  if (StateHash(game, state) == now) {
    SendResult(st, game, from, state);  // nothing to change: the member only needs to hear so
  } else {
    // The hook numbers the state and sends it to every member.
    PutConfirmed(st, game, state);
    changed = true;
  }
  return "accepted: " + said;
}

// A member takes the host's result when it is newer than its copy, or the answer to its own
// refused change; its changes the host has dealt with are settled.
std::string TakeResult(LeagueStateRecord& st, const PacketRecord& p, int game, bool& changed) {
  uint32_t seq = 0, applied = 0, refused = 0, requested = 0;
  if (!ReadNumber(FieldOf(p, "Seq"), seq)) Refuse("malformed: no Seq");
  if (!FieldOf(p, "Applied").empty() && !ReadNumber(FieldOf(p, "Applied"), applied))
    Refuse("malformed: Applied is not a number");
  if (!FieldOf(p, "Refused").empty() && !ReadNumber(FieldOf(p, "Refused"), refused))
    Refuse("malformed: Refused is not a number");
  if (!FieldOf(p, "Requested").empty() && !ReadNumber(FieldOf(p, "Requested"), requested))
    Refuse("malformed: Requested is not a number");
  const std::string state = StateOf(p, game);
  bool told = false;
  // The answer to this board's question: a change of the game sent before the question and
  // still not dealt with by the host never reached it, and the host's state stands.
  if (requested != 0) {
    lobby::EventFileRecord event = lobby::ReadEventFile();
    for (const PendingRecord& c : st.Pending) {
      // With Applied 4 and Requested 9, a pending change 6 is undone: it was numbered before the
      // question and the host still had not dealt with it. Change 4 is settled further down, and
      // change 10 came after the question and stays pending.
      if (c.Game != game || c.Serial <= applied || c.Serial >= requested) continue;
      lobby::AddNotice(event, c.Who,
                       "Your " + c.What + " of Game " + std::to_string(c.Game) +
                           " did not reach the league's host and was undone.");
      told = true;
    }
    if (told) lobby::SaveEventFile(event);
    std::erase_if(st.Pending, [&](const PendingRecord& c) {
      return c.Game == game && c.Serial > applied && c.Serial < requested;
    });
  }
  // Settles the changes the host has dealt with, whether taken or turned down; a notice goes only
  // to the caller whose change is the refused one.
  if (std::any_of(st.Pending.begin(), st.Pending.end(),
                  [applied](const PendingRecord& c) { return c.Serial <= applied; })) {
    lobby::EventFileRecord event = lobby::ReadEventFile();
    for (const PendingRecord& c : st.Pending) {
      if (c.Serial != refused || refused == 0) continue;
      lobby::AddNotice(event, c.Who,
                       "Your " + c.What + " of Game " + std::to_string(c.Game) +
                           " was refused by the league's host: " + FieldOf(p, "Reason") + ".");
      told = true;
    }
    if (told) lobby::SaveEventFile(event);
    std::erase_if(st.Pending, [applied](const PendingRecord& c) { return c.Serial <= applied; });
  }
  GameStateRecord& g = st.Games[game];
  // An equal sequence normally means that this copy is held already. After a refusal or a question
  // the files may still hold this board's own unconfirmed change, so the host's state is put back
  // although its number has not risen. A lower sequence is an older state that arrived late and is
  // left alone.
  const bool take = seq > g.Seq || (seq == g.Seq && (refused != 0 || requested != 0));
  const std::string said = "game " + std::to_string(game) + " sequence " + std::to_string(seq);
  if (!take) return "accepted: " + said + " (held already)";
  PutConfirmed(st, game, state);
  g.Seq = seq;
  // Head must match the files before the commit, or PacketsForChanges would take the host's state
  // for a change of this board and send it back as one.
  g.Confirmed = g.Head = StateHash(game, state);
  changed = true;
  return "accepted: " + said + (told ? ", a change refused" : "");
}

std::string TakePacket(const std::string& name, bool& changed) {
  std::string bytes, reason;
  if (ReadInboundPacket(CurrentLeague(), name, bytes) != 0) Refuse("it cannot be read");
  PacketRecord p;
  if (!ReadPacket(bytes, CurrentLeague().Secret, p, reason)) Refuse(reason);
  if (FieldOf(p, "League") != CurrentLeague().Name) Refuse("for another league");
  AddressRecord to, from;
  if (!ReadAddress(FieldOf(p, "To"), to) || !SameAddress(to, CurrentLeague().Board))
    Refuse("not for this board");
  if (!ReadAddress(FieldOf(p, "From"), from) || FindMember(CurrentLeague(), from) == nullptr ||
      SameAddress(from, CurrentLeague().Board))
    Refuse("from a board not in the league");
  uint32_t serial = 0;
  if (!ReadNumber(FieldOf(p, "Serial"), serial)) Refuse("malformed: no Serial");
  LeagueStateRecord st = ReadLeagueState();
  MemberStateRecord& m = MemberState(st, AddressText(from));
  // The serial is taken only once the packet is known to be for this board and from another
  // member. It is marked in st alone, so a refusal further down, which skips the save, leaves it
  // untaken.
  if (!TakeSerial(m.Window, serial)) Refuse("replayed: serial " + std::to_string(serial) + " was taken before");
  m.LastDate = session::StampNow();
  uint32_t game = 0;
  if (!ReadNumber(FieldOf(p, "Game"), game) || game < 1 || game > store::GameCount)
    Refuse("game number not known");
  const std::string kind = FieldOf(p, "Kind");
  const int g = static_cast<int>(game);
  std::string said;
  if (kind == "CHANGE" && IsLeagueHost()) {
    said = TakeChange(st, p, from, serial, g, changed);
  } else if (kind == "RESULT" && !IsLeagueHost()) {
    if (!SameAddress(from, CurrentLeague().Host)) Refuse("a result not from the league's host");
    said = TakeResult(st, p, g, changed);
  } else if (kind == "REQUEST" && IsLeagueHost()) {
    SendResult(st, g, from, GameStateBytes(g), 0, "", serial);
    said = "accepted: game " + std::to_string(g) + " sent again";
  } else {
    Refuse("kind \"" + kind + "\" is not known here");
  }
  SaveLeagueState(st);
  return said;
}

// A member's change that waited more than a day asks the host for its game again.
void AskForLateGames(LeagueStateRecord& st) {
  if (IsLeagueHost()) return;
  long now = 0;
  session::StampMinutes(session::StampNow(), now);
  bool asked[store::GameCount + 1] = {};
  for (PendingRecord& c : st.Pending) {
    long then = 0;
    // A date that cannot be read counts as late, so such a change asks at once instead of waiting
    // for ever.
    if (session::StampMinutes(c.Date, then) && now - then <= session::MinutesADay) continue;
    // Restarting the clock puts the next question a day away, also for further changes of a game
    // already asked about. One question a game is enough, since its serial is higher than those of
    // the changes pending now.
    c.Date = session::StampNow();
    if (asked[c.Game]) continue;
    asked[c.Game] = true;
    PacketRecord packet;
    SetField(packet, "Game", std::to_string(c.Game));
    Spool(st, packet, "REQUEST", CurrentLeague().Host);
  }
}

// Gives the mailer each packet of the spool it can take now; the rest stay listed.
void HandOver(LeagueStateRecord& st, std::vector<std::string>& lines) {
  std::vector<SpoolRecord> kept;
  for (const SpoolRecord& s : st.Spool) {
    AddressRecord to;
    // An entry whose address cannot be read or whose file is gone drops off the list, as there is
    // nothing left that could be sent.
    if (!ReadAddress(s.To, to) || !platform::FileExists(SpoolPath(s.Name))) continue;
    bool busy = false;
    // The path is made absolute because a flow file carries it to the mailer, which need not run
    // in this directory.
    const int rc = HandToMailer(CurrentLeague(), to, platform::AbsolutePath(SpoolPath(s.Name)), busy);
    if (rc != 0 || busy) {
      kept.push_back(s);
      lines.push_back(s.Name + ": waits for the mailer (" +
                      (busy ? std::string("the node is busy") : "error " + std::to_string(rc)) + ")");
      continue;
    }
    // A binkley-style outbound sends the file itself and deletes it; an outbox has a copy.
    if (!CurrentLeague().Outbox.empty()) Check(platform::DeleteFile(SpoolPath(s.Name)));
  }
  st.Spool = kept;
}

// Once the group that wrote packets is committed (the lock still held, no group open): the
// packets go to the mailer before the caller is told the change was sent.
void HandOverAfterCommit(int) {
  LeagueStateRecord st = ReadLeagueState();
  if (st.Spool.empty()) return;
  std::vector<std::string> lines;
  HandOver(st, lines);
  SaveLeagueState(st);
}

bool IsPacketOfSpool(const std::string& name) { return IsPacketFileName(name); }

}  // namespace

// A missing file gives 0 and an unreadable one gives -1 with problem from the reader; both leave
// the league in use as it was. Only 1 means that UseLeague has run.
int OpenLeague(const std::string& path, std::string& problem) {
  if (!platform::FileExists(path)) return 0;
  LeagueFileRecord league;
  if (!ReadLeagueFile(path, league, problem)) return -1;
  UseLeague(league);
  return 1;
}

void UseLeague(const LeagueFileRecord& league) {
  SetCurrentLeague(league);
  lobby::WinnersFromHostOnly = !IsLeagueHost();
  platform::SetBeforeCommit(PacketsForChanges);
  // The state file and the spool are written in the same group as the games, so the journal has to
  // accept both; in the folder it is given only names of the packet pattern.
  platform::PermitJournalTarget(LeagueStateFileName);
  platform::PermitJournalFolder(SpoolFolderName, IsPacketOfSpool);
}

void LeaveLeague() {
  ClearCurrentLeague();
  lobby::WinnersFromHostOnly = false;
  platform::SetBeforeCommit(nullptr);
}

void NoteCommand(char key) {
  switch (key) {
    case 'J': Command = "join"; break;
    case 'C': Command = "concede"; break;
    case 'R': Command = "remove"; break;
    case 'K': Command = "kill"; break;
    case 'F': Command = "finish"; break;
    default: Command = "turn"; break;
  }
}

void PacketsForChanges() {
  if (!InLeague()) return;
  LeagueStateRecord st = ReadLeagueState();
  bool changed = false;
  for (int game = 1; game <= store::GameCount; ++game) {
    // Changes are found by comparing hashes with Head, the last state sent or taken here, so no
    // command has to report which games it touched. A game changed and changed back within one
    // group sends nothing.
    const std::string state = GameStateBytes(game);
    const std::string hash = StateHash(game, state);
    GameStateRecord& g = st.Games[game];
    if (hash == g.Head) continue;
    changed = true;
    if (IsLeagueHost()) {
      ++g.Seq;
      g.Confirmed = g.Head = hash;
      for (const MemberRecord& member : CurrentLeague().Members)
        if (!SameAddress(member.Address, CurrentLeague().Board)) SendResult(st, game, member.Address, state);
      continue;
    }
    PacketRecord packet;
    SetField(packet, "Game", std::to_string(game));
    // Base is the Head from before this change, so changes form a chain: a second one made before
    // the host answers names the first one's hash, and fits only once the host has taken the
    // first.
    SetField(packet, "Base", g.Head);
    SetField(packet, "Who", Escaped(session::DoorSession.UserName));
    SetField(packet, "What", Command);
    packet.Body = Deflate(state);
    Spool(st, packet, "CHANGE", CurrentLeague().Host);
    // Spool has just advanced st.Serial, so this is the number of the CHANGE packet, which
    // TakeResult compares with Applied, Refused and Requested. Confirmed stays as it was until the
    // host answers.
    st.Pending.push_back(PendingRecord{st.Serial, game, g.Head, hash, session::DoorSession.UserName,
                                       Command, session::StampNow()});
    g.Head = hash;
  }
  if (!changed) return;
  SaveLeagueState(st);
  platform::WhenFileChangesCommitted(HandOverAfterCommit, 0);
}

void HandOverPackets(std::vector<std::string>& lines) {
  if (!InLeague() || !platform::LockDoorFiles(platform::DoorLock::Exclusive)) return;
  LeagueStateRecord st = ReadLeagueState();
  const std::size_t spooled = st.Spool.size();
  AskForLateGames(st);
  // A packet is handed over only once it is on disk: a question asked now goes after the commit.
  if (st.Spool.size() != spooled) {
    SaveLeagueState(st);
    platform::WhenFileChangesCommitted(HandOverAfterCommit, 0);
    store::CommitDoorFiles();
    platform::UnlockDoorFiles();
    return;
  }
  HandOver(st, lines);
  SaveLeagueState(st);
  store::CommitDoorFiles();
  platform::UnlockDoorFiles();
}

ImportRecord ImportPackets() {
  ImportRecord r;
  if (!InLeague()) return r;
  // Each packet has its own lock and its own group, so a refused one undoes nothing of the others,
  // and other users of the files can get the lock in between.
  for (const std::string& name : InboundPackets(CurrentLeague())) {
    if (!platform::LockDoorFiles(platform::DoorLock::Exclusive)) {
      r.Busy = true;
      break;
    }
    bool changed = false;
    std::string said, reason;
    try {
      said = TakePacket(name, changed);
    } catch (const Refusal& refusal) {
      reason = refusal.Reason;
      // Drops whatever the packet had staged, so the commit below stores nothing of a refused
      // packet.
      platform::DiscardFileChanges();
      changed = false;
    }
    // On the host this commit also runs PacketsForChanges, which numbers a game changed by the
    // packet and spools its result for the members.
    store::CommitDoorFiles();
    platform::UnlockDoorFiles();
    // Only once its change is durable does a packet leave the inbound.
    if (reason.empty()) {
      Check(RemoveInboundPacket(CurrentLeague(), name));
      r.Lines.push_back(name + ": " + said);
    } else {
      Check(MoveToBad(CurrentLeague(), name, reason));
      r.Lines.push_back(name + ": refused: " + reason);
      ++r.Refused;
    }
    r.Changed = r.Changed || changed;
  }
  HandOverPackets(r.Lines);
  return r;
}

std::vector<std::string> LeagueStatusLines() {
  std::vector<std::string> lines;
  if (!InLeague()) return lines;
  if (!platform::LockDoorFiles(platform::DoorLock::Shared)) {
    lines.push_back("The door files stayed busy.");
    return lines;
  }
  // Both are read under one shared lock so that the sequence numbers and the players shown belong
  // together; the lines below are made from the copies in memory.
  const LeagueStateRecord st = ReadLeagueState();
  store::LoadGameIndex();
  platform::UnlockDoorFiles();
  lines.push_back("League " + CurrentLeague().Name + ": this board " + CurrentLeague().BoardName + " " +
                  AddressText(CurrentLeague().Board) + ", host " + AddressText(CurrentLeague().Host) +
                  (IsLeagueHost() ? " (this board)" : ""));
  for (const MemberRecord& member : CurrentLeague().Members) {
    std::string last = "no packet yet";
    // Members come from the league file, so one without an entry in the state is still listed and
    // keeps "no packet yet".
    for (const MemberStateRecord& m : st.Members)
      if (m.Address == AddressText(member.Address) && !m.LastDate.empty())
        last = "last packet " + m.LastDate + " (serial " + std::to_string(m.Window.Highest) + ")";
    if (SameAddress(member.Address, CurrentLeague().Board)) last = "this board";
    lines.push_back("Member " + AddressText(member.Address) + " " + member.Name + ": " + last);
  }
  lines.push_back("Changes waiting for the host: " + std::to_string(st.Pending.size()));
  for (const PendingRecord& c : st.Pending)
    lines.push_back("  " + c.What + " of game " + std::to_string(c.Game) + " by " + c.Who +
                    ", sent " + c.Date);
  lines.push_back("Packets waiting for the mailer: " + std::to_string(st.Spool.size()));
  for (int game = 1; game <= store::GameCount; ++game) {
    std::string players;
    for (int p = 1; p <= store::MaxPlayers; ++p) {
      const std::string& name = store::GameIndex[game].PlayerNames[p];
      if (!name.empty()) players += (players.empty() ? "" : ", ") + name;
    }
    lines.push_back("Game " + std::to_string(game) + ": sequence " +
                    std::to_string(st.Games[game].Seq) + ", " +
                    (players.empty() ? std::string("no players") : players));
  }
  return lines;
}

}  // namespace league
