// Changes to several files made as one step. While a group is open the new contents and the
// deletions are kept in memory; committing writes each new content to a temporary file beside
// its target, then a journal "Lexicade.Jnl" in the door directory listing the renames and
// deletions with a checksum, and only once that is durable applies them. A door that dies
// before the journal is whole leaves the old files (and temporaries that the next door
// removes); one that dies after leaves a journal that the next door applies again.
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
std::set<std::string> Directories;  // where this door has written: searched for its strays

constexpr char JournalMagic[8] = {'L', 'X', 'J', 'N', 'L', '1', '\r', '\n'};
constexpr char RenameEntry = 'R';
constexpr char DeleteEntry = 'D';
// A temporary file is "." + base + TemporaryMark + the creating process's id + "." + six
// characters, so a leftover can be told from anything else and from a live door's file.
constexpr const char* TemporaryMark = ".lxt";

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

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

struct JournalEntry {
  char Kind = RenameEntry;
  std::string Temporary;  // empty for a deletion
  std::string Target;
};

std::string EncodeJournal(const std::vector<JournalEntry>& entries) {
  std::string out(JournalMagic, sizeof JournalMagic);
  PutWord(out, static_cast<uint32_t>(entries.size()));
  for (const JournalEntry& e : entries) {
    out += e.Kind;
    PutWord(out, static_cast<uint32_t>(e.Temporary.size()));
    out += e.Temporary;
    PutWord(out, static_cast<uint32_t>(e.Target.size()));
    out += e.Target;
  }
  PutWord(out, Crc32(out));
  return out;
}

// False for a journal that was not written to its end (or is not one at all).
bool DecodeJournal(const std::string& bytes, std::vector<JournalEntry>& entries) {
  entries.clear();
  if (bytes.size() < sizeof JournalMagic + 8 ||
      bytes.compare(0, sizeof JournalMagic, std::string(JournalMagic, sizeof JournalMagic)) != 0)
    return false;
  std::size_t at = bytes.size() - 4;
  uint32_t stored = 0;
  if (!GetWord(bytes, at, stored) || stored != Crc32(bytes.substr(0, bytes.size() - 4)))
    return false;
  const std::string body = bytes.substr(0, bytes.size() - 4);
  at = sizeof JournalMagic;
  uint32_t count = 0;
  if (!GetWord(body, at, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (at >= body.size()) return false;
    JournalEntry e;
    e.Kind = body[at++];
    if ((e.Kind != RenameEntry && e.Kind != DeleteEntry) || !GetText(body, at, e.Temporary) ||
        !GetText(body, at, e.Target) || e.Target.empty())
      return false;
    entries.push_back(e);
  }
  return at == body.size();
}

std::string BaseOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The id of the door that made a temporary file of this name, or 0 for any other name.
long TemporaryOwner(const std::string& name) {
  if (name.size() < 2 + 4 + 1 + 7 || name[0] != '.' || name[name.size() - 7] != '.') return 0;
  for (std::size_t k = name.size() - 6; k < name.size(); ++k) {
    const char c = name[k];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return 0;
  }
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

// keep: temporaries that a journal still to be completed renames.
void RemoveStrayTemporaries(const std::string& directory, const std::set<std::string>& keep) {
  for (const std::string& name : StrayTemporaries(directory)) {
    const std::string path = directory + "/" + name;
    if (keep.count(path) == 0) unlink(path.c_str());
  }
}

bool ReadJournal(std::string& bytes, bool& present) {
  bytes.clear();
  present = false;
  int fd = -1;
  if (int error = OpenForReading(FileChangesJournalName, true, fd); error != 0)
    return error == ErrFileNotFound;
  present = true;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return true;
}

// Renames and deletions of a durable journal; each may already have been done. 0, or the
// error of the first that failed (the others are still tried).
int ApplyEntries(const std::vector<JournalEntry>& entries, std::set<std::string>& touched) {
  int first = 0;
  for (const JournalEntry& e : entries) {
    touched.insert(DirectoryOf(e.Target));
    struct stat st;
    if (e.Kind == RenameEntry) {
      const bool pending = lstat(e.Temporary.c_str(), &st) == 0;  // gone: renamed already
      if (pending && rename(e.Temporary.c_str(), e.Target.c_str()) != 0 && first == 0)
        first = FileError(errno, e.Target);
    } else if (unlink(e.Target.c_str()) != 0 && errno != ENOENT && first == 0) {
      first = FileError(errno, e.Target);
    }
  }
  return first;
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
  if (access(FileChangesJournalName, F_OK) == 0) return;
  for (const std::string& directory : directories) RemoveStrayTemporaries(directory, {});
}

void RemoveTemporaries(const std::vector<JournalEntry>& entries) {
  for (const JournalEntry& e : entries)
    if (!e.Temporary.empty()) unlink(e.Temporary.c_str());
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void SyncDirectory(const std::string& directory) {
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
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
  Gathering = true;
}

void DiscardFileChanges() {
  Changes.clear();
  Gathering = false;
}

bool FileChangesPending() { return Gathering && !Changes.empty(); }

int CommitFileChanges() {
  std::vector<FileChange> changes;
  changes.swap(Changes);
  Gathering = false;
  if (changes.empty()) return 0;

  std::vector<JournalEntry> entries;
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
    }
    entries.push_back(e);
  }

  std::set<std::string> touched;
  if (entries.size() == 1) {
    // One file alone is replaced or removed as one step already.
    const JournalEntry& e = entries[0];
    touched.insert(DirectoryOf(e.Target));
    if (e.Kind == RenameEntry && rename(e.Temporary.c_str(), e.Target.c_str()) != 0) {
      int error = FileError(errno, e.Target);
      unlink(e.Temporary.c_str());
      return error;
    }
    if (e.Kind == DeleteEntry && unlink(e.Target.c_str()) != 0 && errno != ENOENT)
      return FileError(errno, e.Target);
    SyncDirectory(DirectoryOf(e.Target));
    RemoveStraysWritten(touched);
    return 0;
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
    return error;
  }
  touched.insert(".");
  for (const JournalEntry& e : entries) touched.insert(DirectoryOf(e.Target));
  for (const std::string& directory : touched) SyncDirectory(directory);
  error = ApplyEntries(entries, touched);
  for (const std::string& directory : touched) SyncDirectory(directory);
  // A change that could not be applied whole stays in the journal, for the next door to
  // complete: the files are never left half-changed with the journal gone.
  if (error == 0) {
    unlink(FileChangesJournalName);
    RemoveStraysWritten(touched);
  }
  return error;
}

bool FileChangesLeftBehind() {
  if (access(FileChangesJournalName, F_OK) == 0) return true;
  std::set<std::string> searched(Directories);
  searched.insert(".");
  for (const std::string& directory : searched)
    if (!StrayTemporaries(directory).empty()) return true;
  return false;
}

void RecoverFileChanges() {
  std::set<std::string> searched(Directories);
  searched.insert(".");
  std::set<std::string> keep;
  std::string bytes;
  bool present = false;
  if (ReadJournal(bytes, present) && present) {
    std::vector<JournalEntry> entries;
    std::set<std::string> touched;
    bool done = true;
    if (DecodeJournal(bytes, entries)) {
      done = ApplyEntries(entries, touched) == 0;
      touched.insert(".");
      for (const std::string& directory : touched) SyncDirectory(directory);
    }
    // A torn journal was never the moment of any change: the old files stand, and its
    // temporaries are strays like any other. One that still cannot be applied is kept,
    // with the temporaries it renames.
    if (done) {
      unlink(FileChangesJournalName);
    } else {
      for (const JournalEntry& e : entries)
        if (!e.Temporary.empty()) keep.insert(e.Temporary);
    }
    for (const std::string& directory : touched) searched.insert(directory);
  }
  for (const std::string& directory : searched) RemoveStrayTemporaries(directory, keep);
}

}  // namespace platform
