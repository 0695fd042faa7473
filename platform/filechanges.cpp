// Changes to several files made as one step. While a group is open the new contents and the
// deletions are kept in memory; committing writes each new content to a temporary file beside
// its target and makes the temporaries' names durable, then writes a journal "Lexicade.Jnl" in
// the door directory listing the renames (with each new content's size and CRC-32) and the
// deletions, with a checksum, and only once that is durable applies them. A door that dies
// before the journal is whole leaves the old files (and temporaries that the next door
// removes); one that dies after leaves a journal that the next door completes, telling a
// rename that was done from one that was not by what the target holds.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/doorfiles.h"
#include "platform/dos.h"
#include "platform/filechanges.h"

namespace platform {
namespace {

struct FileChange {
  std::string Resolved;  // the path as named: what reads look up
  std::string Target;    // the file renamed over or deleted
  GatheredFile State;
};

bool Gathering = false;
std::vector<FileChange> Changes;  // in the order first made; later changes replace earlier ones
std::vector<std::pair<void (*)(int), int>> WhenCommitted;  // of the group open now
std::set<std::string> Directories;  // where this door has written: searched for its strays
std::vector<std::string> PermittedTargets;  // as named; resolved when a journal is checked
std::vector<std::pair<std::string, bool (*)(const std::string&)>> PermittedFolders;

constexpr char JournalMagic[8] = {'L', 'X', 'J', 'N', 'L', '2', '\r', '\n'};
// The layout before sizes and checksums were recorded: still completed, as its door did.
constexpr char UncheckedJournalMagic[8] = {'L', 'X', 'J', 'N', 'L', '1', '\r', '\n'};
constexpr char RenameEntry = 'R';
constexpr char DeleteEntry = 'D';
// Far more than any journal the door writes (a few hundred bytes): a larger file is no journal
// of this door, and reading it whole would only cost memory.
constexpr std::size_t JournalLimit = 1 << 20;
// A temporary file is "." + base + TemporaryMark + the creating process's id + "." + six
// characters, so a leftover can be told from anything else and from a live door's file.
constexpr const char* TemporaryMark = ".lxt";

uint32_t Crc32(const char* bytes, std::size_t count, uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= static_cast<unsigned char>(bytes[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

uint32_t Crc32(const std::string& bytes) { return Crc32(bytes.data(), bytes.size()); }

void PutWord(std::string& out, uint32_t value) {
  for (int k = 0; k < 4; ++k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
}

bool GetWord(const std::string& in, std::size_t& at, uint32_t& value) {
  if (at > in.size() || in.size() - at < 4) return false;
  value = 0;
  for (int k = 0; k < 4; ++k)
    value |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + k])) << (8 * k);
  at += 4;
  return true;
}

bool GetText(const std::string& in, std::size_t& at, std::string& text) {
  uint32_t length = 0;
  if (!GetWord(in, at, length) || in.size() - at < length) return false;
  text = in.substr(at, length);
  at += length;
  return true;
}

std::string EncodeJournal(const std::vector<JournalEntry>& entries) {
  std::string out(JournalMagic, sizeof JournalMagic);
  PutWord(out, static_cast<uint32_t>(entries.size()));
  for (const JournalEntry& e : entries) {
    out += e.Kind;
    PutWord(out, static_cast<uint32_t>(e.Temporary.size()));
    out += e.Temporary;
    PutWord(out, static_cast<uint32_t>(e.Target.size()));
    out += e.Target;
    if (e.Kind == RenameEntry) {
      PutWord(out, e.Size);
      PutWord(out, e.Crc);
    }
  }
  PutWord(out, Crc32(out));
  return out;
}

std::string BaseOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The id of the door that made a temporary file of this name, or 0 for any other name.
long TemporaryOwner(const std::string& name) {
  if (name.size() < 2 + 4 + 1 + 7 || name[0] != '.' || name[name.size() - 7] != '.') return 0;
  for (std::size_t k = name.size() - 6; k < name.size(); ++k)
    if (!IsAlphanumeric(name[k])) return 0;
  const std::string head = name.substr(0, name.size() - 7);
  std::string::size_type mark = head.rfind(TemporaryMark);
  if (mark == std::string::npos || mark < 2) return 0;
  const std::string digits = head.substr(mark + 4);
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return std::atol(digits.c_str());
}

bool ProcessGone(long pid) {
  if (pid == static_cast<long>(getpid())) return true;  // no commit of ours is under way
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::vector<std::string> StrayTemporaries(const std::string& directory) {
  std::vector<std::string> strays;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return strays;
  while (dirent* entry = readdir(dir)) {
    const long owner = TemporaryOwner(entry->d_name);
    if (owner > 0 && ProcessGone(owner)) strays.push_back(entry->d_name);
  }
  closedir(dir);
  return strays;
}

void RemoveStrayTemporaries(const std::string& directory) {
  for (const std::string& name : StrayTemporaries(directory))
    unlink((directory + "/" + name).c_str());
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A path of a journal as the sysop may be shown it: on one line, and short.
std::string Shown(const std::string& path) {
  std::string shown;
  for (char c : path.substr(0, 100)) shown += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
  if (path.size() > 100) shown += "...";
  return shown.empty() ? "\"\"" : shown;
}

std::string ErrorWords(int error) {
  switch (error) {
    case ErrFileNotFound: return "File not found";
    case ErrPathNotFound: return "Path not found";
    case ErrAccessDenied: return "File access denied";
    case ErrDiskRead: return "Disk read error";
    case ErrDiskWrite: return "Disk full or write error";
    default: return "Error " + std::to_string(error);
  }
}

std::string EntryWords(std::size_t index, const JournalEntry& e) {
  std::string words = std::string(FileChangesJournalName) + " entry " + std::to_string(index + 1);
  if (e.Kind == RenameEntry) return words + ", " + Shown(e.Temporary) + " over " + Shown(e.Target);
  return words + ", delete " + Shown(e.Target);
}

constexpr const char* NeedsTheSysop = "the game files need the sysop (see lexidoor(6)).";

// The journal's bytes: 0 and present false when there is none, else 0 or the error that kept
// it from being read whole. Opened without waiting (a FIFO there is no journal to wait for)
// and read only if it is a regular file of a journal's size.
int ReadJournal(std::string& bytes, bool& present) {
  bytes.clear();
  present = false;
  struct stat st;
  if (lstat(FileChangesJournalName, &st) != 0) return errno == ENOENT ? 0 : ErrAccessDenied;
  present = true;
  int fd = open(FileChangesJournalName, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == EIO ? ErrDiskRead : ErrAccessDenied;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(JournalLimit)) {
    close(fd);
    return ErrAccessDenied;
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > JournalLimit) {
      close(fd);
      bytes.clear();
      return ErrDiskRead;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return 0;
}

// Whether the file holds exactly the contents of this size and CRC-32 (never through a link:
// the door's temporaries and targets are plain files, or the file a link led to at the save).
bool Holds(const std::string& path, uint32_t size, uint32_t crc) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(size);
  uint32_t sum = 0;
  uint64_t total = 0;
  char buffer[65536];
  while (same) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) same = false;
    if (n <= 0) break;
    sum = Crc32(buffer, static_cast<std::size_t>(n), sum);
    total += static_cast<uint64_t>(n);
  }
  close(fd);
  return same && total == size && sum == crc;
}

// Renames and deletions of a durable journal, in order, until one fails: 0, or its error with
// failure naming the entry and why saying what was found when the error alone does not. Completing a dead door's journal (checking), each may already have
// been done: a rename whose temporary is gone was done only if the target holds the recorded
// contents, and one whose temporary is there is done only if the temporary holds them.
int ApplyEntries(const std::vector<JournalEntry>& entries, bool checking,
                 std::set<std::string>& touched, std::string& failure, std::string& why) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const JournalEntry& e = entries[i];
    touched.insert(DirectoryOf(e.Target));
    struct stat st;
    int error = 0;
    if (e.Kind == RenameEntry) {
      const bool pending = lstat(e.Temporary.c_str(), &st) == 0;
      if (!pending && errno != ENOENT) {
        error = FileError(errno, e.Temporary);
      } else if (!pending) {
        if (checking && e.Checked && !Holds(e.Target, e.Size, e.Crc)) {
          error = ErrDiskRead;
          why = "the temporary is gone and " + Shown(e.Target) + " does not hold the new contents";
        }
      } else if (checking && e.Checked && !Holds(e.Temporary, e.Size, e.Crc)) {
        error = ErrDiskRead;
        why = "the temporary does not hold the new contents";
      } else if (rename(e.Temporary.c_str(), e.Target.c_str()) != 0) {
        error = FileError(errno, e.Target);
      }
    } else if (unlink(e.Target.c_str()) != 0 && errno != ENOENT) {
      error = FileError(errno, e.Target);
    }
    if (error != 0) {
      failure = EntryWords(i, e);
      return error;
    }
  }
  return 0;
}

// The exact spelling first; a file the group made new has no spelling on disk to resolve
// to yet, so another spelling of it is matched ignoring case, as the disk would.
FileChange* FindChange(const std::string& resolved) {
  for (FileChange& c : Changes)
    if (c.Resolved == resolved) return &c;
  for (FileChange& c : Changes)
    if (SameIgnoringCase(c.Resolved, resolved)) return &c;
  return nullptr;
}

// The lock's recovery searches the door directory and the ones this door wrote in before;
// a directory of its own (the bulletins') is first written in at a commit, so that commit
// removes what a door that died there left. Not while a journal waits to be completed: its
// temporaries are no strays.
void RemoveStraysWritten(const std::set<std::string>& directories) {
  if (JournalLeftBehind()) return;
  for (const std::string& directory : directories) RemoveStrayTemporaries(directory);
}

void RemoveTemporaries(const std::vector<JournalEntry>& entries) {
  for (const JournalEntry& e : entries)
    if (!e.Temporary.empty()) unlink(e.Temporary.c_str());
}

int SyncDirectories(const std::set<std::string>& directories) {
  int error = 0;
  for (const std::string& directory : directories)
    if (SyncDirectory(directory) != 0) error = ErrDiskWrite;
  return error;
}

// Whether target is a file a door writes: one of the names given to PermitJournalTarget, as
// the door resolves it now (whatever its letter case, or the file a link there leads to).
bool PermittedTarget(const std::string& target) {
  for (const auto& [folder, accepts] : PermittedFolders)
    if (DirectoryOf(target) == ResolvePath(folder) && accepts(BaseOf(target))) return true;
  for (const std::string& named : PermittedTargets) {
    const std::string resolved = ResolvePath(named);
    if (SameIgnoringCase(resolved, target)) return true;
    struct stat link;
    if (lstat(resolved.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      if (char* real = realpath(resolved.c_str(), nullptr)) {
        const bool same = target == real;
        free(real);
        if (same) return true;
      }
    }
  }
  return false;
}

// A name the door gives a temporary of target: beside it, "." + its name + ".lxt" + a
// process id + "." + six letters or digits.
bool TemporaryBeside(const std::string& temporary, const std::string& target) {
  if (DirectoryOf(temporary) != DirectoryOf(target)) return false;
  const std::string name = BaseOf(temporary);
  const std::string head = "." + BaseOf(target) + TemporaryMark;
  if (name.size() <= head.size() || name.compare(0, head.size(), head) != 0) return false;
  const std::string tail = name.substr(head.size());  // digits "." six characters
  if (tail.size() < 1 + 7 || tail.size() > 9 + 7 || tail[tail.size() - 7] != '.') return false;
  for (std::size_t k = 0; k + 7 < tail.size(); ++k)
    if (tail[k] < '0' || tail[k] > '9') return false;
  for (std::size_t k = tail.size() - 6; k < tail.size(); ++k)
    if (!IsAlphanumeric(tail[k])) return false;
  return true;
}

}  // namespace

bool DecodeJournal(const std::string& bytes, std::vector<JournalEntry>& entries) {
  entries.clear();
  if (bytes.size() < sizeof JournalMagic + 8) return false;
  const bool checked = bytes.compare(0, sizeof JournalMagic, JournalMagic, sizeof JournalMagic) == 0;
  if (!checked && bytes.compare(0, sizeof UncheckedJournalMagic, UncheckedJournalMagic,
                                sizeof UncheckedJournalMagic) != 0)
    return false;
  std::size_t at = bytes.size() - 4;
  uint32_t stored = 0;
  if (!GetWord(bytes, at, stored) || stored != Crc32(bytes.data(), bytes.size() - 4)) return false;
  const std::string body = bytes.substr(0, bytes.size() - 4);
  at = sizeof JournalMagic;
  uint32_t count = 0;
  if (!GetWord(body, at, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (at >= body.size()) return false;
    JournalEntry e;
    e.Kind = body[at++];
    e.Checked = checked && e.Kind == RenameEntry;
    if ((e.Kind != RenameEntry && e.Kind != DeleteEntry) || !GetText(body, at, e.Temporary) ||
        !GetText(body, at, e.Target) || e.Target.empty())
      return false;
    if (e.Checked && (!GetWord(body, at, e.Size) || !GetWord(body, at, e.Crc))) return false;
    entries.push_back(e);
  }
  return at == body.size();
}

std::string JournalEntryRefusal(const JournalEntry& e) {
  if (!PermittedTarget(e.Target)) return "names " + Shown(e.Target) + ", which is not a file of the door";
  if (e.Kind == DeleteEntry && !e.Temporary.empty())
    return "deletes " + Shown(e.Target) + " but names a temporary";
  if (e.Kind == RenameEntry && !TemporaryBeside(e.Temporary, e.Target))
    return "renames " + Shown(e.Temporary) + ", which is not a temporary of the door beside " +
           Shown(e.Target);
  return "";
}

void PermitJournalTarget(const std::string& path) {
  for (const std::string& named : PermittedTargets)
    if (named == path) return;
  PermittedTargets.push_back(path);
}

void PermitJournalFolder(const std::string& folder, bool (*accepts)(const std::string& name)) {
  PermittedFolders.emplace_back(folder, accepts);
}

std::string DirectoryOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int SyncDirectory(const std::string& directory) {
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ErrDiskWrite;
  int result = fsync(fd);
  while (result != 0 && errno == EINTR) result = fsync(fd);
  close(fd);
  return result == 0 ? 0 : ErrDiskWrite;
}

int WriteTemporaryFile(const std::string& target, const void* data, std::size_t count,
                       std::string& temporary) {
  const std::string directory = DirectoryOf(target);
  std::string pattern = directory + "/." + BaseOf(target) + TemporaryMark +
                        std::to_string(static_cast<long>(getpid())) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return FileError(errno, target);
  Directories.insert(directory);
  // mkostemp makes the file 0600: the new file takes the old one's permissions, and a file
  // made new (or one that replaces a symbolic link) gets what the door gives a new file.
  struct stat st;
  const mode_t mode = lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                          ? st.st_mode & 07777
                          : static_cast<mode_t>(NewFileMode(directory));
  DosFile f;
  f.Handle = fd;
  f.Path = name.data();
  int error = WriteFile(f, data, count);
  if (error == 0 && fchmod(fd, mode) != 0) error = ErrAccessDenied;
  if (error == 0 && fsync(fd) != 0) error = ErrDiskWrite;
  if (close(fd) != 0 && error == 0) error = ErrDiskWrite;
  if (error != 0) {
    unlink(name.data());
    return error;
  }
  temporary = name.data();
  return 0;
}

bool GatheringFileChanges() { return Gathering; }

const GatheredFile* FindGatheredFile(const std::string& resolved) {
  if (!Gathering) return nullptr;
  FileChange* change = FindChange(resolved);
  return change != nullptr ? &change->State : nullptr;
}

void GatherSave(const std::string& resolved, const std::string& target, const void* data,
                std::size_t count) {
  FileChange* change = FindChange(resolved);
  if (change == nullptr) {
    Changes.push_back(FileChange{resolved, target, {}});
    change = &Changes.back();
  }
  change->Target = target;
  change->State.Deleted = false;
  change->State.Contents.assign(static_cast<const char*>(data), count);
}

void GatherDelete(const std::string& resolved) {
  FileChange* change = FindChange(resolved);
  if (change == nullptr) {
    Changes.push_back(FileChange{resolved, resolved, {}});
    change = &Changes.back();
  }
  change->Target = resolved;  // a link itself goes, not the file it names
  change->State.Deleted = true;
  change->State.Contents.clear();
}

void BeginFileChanges() {
  Changes.clear();
  WhenCommitted.clear();
  Gathering = true;
}

void DiscardFileChanges() {
  Changes.clear();
  WhenCommitted.clear();
  Gathering = false;
}

bool FileChangesPending() { return Gathering && !Changes.empty(); }

void WhenFileChangesCommitted(void (*done)(int), int value) {
  if (Gathering) {
    WhenCommitted.emplace_back(done, value);
  } else {
    done(value);
  }
}

namespace {

// The new contents written to temporaries beside their targets: one journal entry for each
// change, in the order of the changes. A failure leaves no temporary behind.
int WriteTemporaries(const std::vector<FileChange>& changes, std::vector<JournalEntry>& entries) {
  for (const FileChange& c : changes) {
    JournalEntry e;
    e.Target = c.Target;
    if (c.State.Deleted) {
      e.Kind = DeleteEntry;
    } else {
      int error = WriteTemporaryFile(c.Target, c.State.Contents.data(), c.State.Contents.size(),
                                     e.Temporary);
      if (error != 0) {
        RemoveTemporaries(entries);
        return error;
      }
      e.Checked = true;
      e.Size = static_cast<uint32_t>(c.State.Contents.size());
      e.Crc = Crc32(c.State.Contents);
    }
    entries.push_back(e);
  }
  return 0;
}

// One file alone is replaced or removed as one step already: it needs no journal.
int CommitOneFile(const JournalEntry& e) {
  std::set<std::string> touched;
  touched.insert(DirectoryOf(e.Target));
  if (e.Kind == RenameEntry && rename(e.Temporary.c_str(), e.Target.c_str()) != 0) {
    int error = FileError(errno, e.Target);
    unlink(e.Temporary.c_str());
    return error;
  }
  if (e.Kind == DeleteEntry && unlink(e.Target.c_str()) != 0 && errno != ENOENT)
    return FileError(errno, e.Target);
  if (SyncDirectories(touched) != 0) {
    ErrorText = ErrorWords(ErrDiskWrite) + " at " + Shown(e.Target) +
                ": it was changed, but the disk may not keep the change.";
    return ErrDiskWrite;
  }
  RemoveStraysWritten(touched);
  return 0;
}

// The journal made whole and durable; touched gets the directories of the temporaries. On a
// failure nothing has changed and the temporaries are gone.
int WriteJournal(const std::vector<JournalEntry>& entries, std::set<std::string>& touched) {
  // The journal names the temporaries: their names must be durable before it is, or a crash
  // could keep the journal and lose a temporary it renames.
  for (const JournalEntry& e : entries)
    if (!e.Temporary.empty()) touched.insert(DirectoryOf(e.Temporary));
  if (SyncDirectories(touched) != 0) {
    RemoveTemporaries(entries);
    return ErrDiskWrite;
  }
  // The journal is the moment of the change: until it is whole and durable nothing has
  // changed, and once it is, the next door completes it whatever happens here.
  // A journal still there is one that its door could not complete: it is never overwritten.
  const std::string journal = EncodeJournal(entries);
  int fd = open(FileChangesJournalName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  int error = fd < 0 ? FileError(errno, FileChangesJournalName) : 0;
  if (fd >= 0) {
    DosFile f;
    f.Handle = fd;
    error = WriteFile(f, journal.data(), journal.size());
    if (error == 0 && fsync(fd) != 0) error = ErrDiskWrite;
    if (close(fd) != 0 && error == 0) error = ErrDiskWrite;
  }
  if (error != 0) {
    if (fd >= 0) unlink(FileChangesJournalName);
    RemoveTemporaries(entries);
  }
  return error;
}

// The journal's entries applied and the journal removed. From here on the journal holds the
// change: a failure leaves it, and its temporaries, for the next door to complete.
int CompleteJournal(const std::vector<JournalEntry>& entries, std::set<std::string>& touched) {
  const std::string kept = ": the change is kept and will be completed by the next door.";
  if (SyncDirectory(".") != 0) {
    ErrorText = ErrorWords(ErrDiskWrite) + " at " + FileChangesJournalName + kept;
    return ErrDiskWrite;
  }
  std::string failure, why;
  int error = ApplyEntries(entries, false, touched, failure, why);
  if (error != 0) {
    ErrorText = ErrorWords(error) + " at " + failure + kept;
    return error;
  }
  if (SyncDirectories(touched) != 0) {
    ErrorText = ErrorWords(ErrDiskWrite) + " at " + FileChangesJournalName + kept;
    return ErrDiskWrite;
  }
  // Its removal is made durable too: a journal that came back after a later save would name
  // contents its targets no longer hold.
  if (unlink(FileChangesJournalName) != 0 || SyncDirectory(".") != 0) {
    ErrorText = ErrorWords(ErrDiskWrite) + " at " + FileChangesJournalName +
                ": the change is made, and the next door finishes with the journal.";
    return ErrDiskWrite;
  }
  RemoveStraysWritten(touched);
  return 0;
}

// The commit proper; ErrorText says what is true of the files when it fails after a change
// has begun to be made (nothing is said when the old files stand untouched).
int CommitChanges(const std::vector<FileChange>& changes) {
  ErrorText.clear();
  std::vector<JournalEntry> entries;
  if (int error = WriteTemporaries(changes, entries); error != 0) return error;
  if (entries.size() == 1) return CommitOneFile(entries[0]);
  std::set<std::string> touched;
  if (int error = WriteJournal(entries, touched); error != 0) return error;
  return CompleteJournal(entries, touched);
}

}  // namespace

int CommitFileChanges() {
  std::vector<FileChange> changes;
  changes.swap(Changes);
  std::vector<std::pair<void (*)(int), int>> done;
  done.swap(WhenCommitted);
  Gathering = false;
  if (!changes.empty()) {
    if (int error = CommitChanges(changes); error != 0) return error;
  }
  for (const auto& [action, value] : done) action(value);
  return 0;
}

bool JournalLeftBehind() {
  struct stat st;
  return lstat(FileChangesJournalName, &st) == 0 || errno != ENOENT;
}

bool FileChangesLeftBehind() {
  if (JournalLeftBehind()) return true;
  std::set<std::string> searched(Directories);
  searched.insert(".");
  for (const std::string& directory : searched)
    if (!StrayTemporaries(directory).empty()) return true;
  return false;
}

int RecoverFileChanges() {
  ErrorText.clear();
  std::set<std::string> searched(Directories);
  searched.insert(".");
  std::string bytes;
  bool present = false;
  if (int error = ReadJournal(bytes, present); error != 0) {
    // Not knowing what it renames, the door may not take any temporary for a stray.
    ErrorText = ErrorWords(error) + " at " + FileChangesJournalName +
                ": it cannot be read, and the game files need the next door to complete the save "
                "it holds (or the sysop, see lexidoor(6)).";
    return error;
  }
  if (present) {
    std::vector<JournalEntry> entries;
    std::set<std::string> touched;
    // A torn journal was never the moment of any change: the old files stand, and its
    // temporaries are strays like any other.
    if (DecodeJournal(bytes, entries)) {
      // A journal that names anything but the door's own files was not written by a door: it
      // changes nothing, and stays for the sysop to see.
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string refusal = JournalEntryRefusal(entries[i]);
        if (refusal.empty()) continue;
        ErrorText = ErrorWords(ErrAccessDenied) + " at " + EntryWords(i, entries[i]) + ": it " +
                    refusal + "; the journal is kept, nothing was changed, and " + NeedsTheSysop;
        return ErrAccessDenied;
      }
      std::string failure, why;
      int error = ApplyEntries(entries, true, touched, failure, why);
      if (error == 0 && SyncDirectories(touched) != 0) {
        error = ErrDiskWrite;
        failure = FileChangesJournalName;
      }
      if (error != 0) {
        ErrorText = ErrorWords(error) + " at " + failure + ": " + (why.empty() ? "" : why + ", so ") +
                    "it cannot be completed, and " + NeedsTheSysop;
        return error;
      }
    }
    if (unlink(FileChangesJournalName) != 0 || SyncDirectory(".") != 0) {
      ErrorText = ErrorWords(ErrDiskWrite) + " at " + FileChangesJournalName +
                  ": it could not be removed, and " + NeedsTheSysop;
      return ErrDiskWrite;
    }
    for (const std::string& directory : touched) searched.insert(directory);
  }
  for (const std::string& directory : searched) RemoveStrayTemporaries(directory);
  return 0;
}

}  // namespace platform
