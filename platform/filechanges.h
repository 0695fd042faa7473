// Inside the platform layer: what files.cpp asks of the group of file changes kept in
// filechanges.cpp, and the temporary-file writing both share. The rest of the door sees only
// doorfiles.h and dos.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline constexpr const char* FileChangesJournalName = "Lexicade.Jnl";

// A gathered file as reads see it until the group is committed.
struct GatheredFile {
  bool Deleted = false;
  std::string Contents;
};

bool GatheringFileChanges();
// Groups that still held changes when the exclusive lock was let go without their commit: a
// change the door never committed, dropped. The test build's fixtures fail on any.
extern int UncommittedGroupsDropped;
// The gathered state of a resolved path, or nullptr when the group does not touch it.
const GatheredFile* FindGatheredFile(const std::string& resolved);
// resolved: the path as named (a link stays a link); target: the file that gets the contents.
void GatherSave(const std::string& resolved, const std::string& target, const void* data,
                std::size_t count);
void GatherDelete(const std::string& resolved);

// A journal or a stray temporary file that RecoverFileChanges would deal with.
bool FileChangesLeftBehind();
// A journal alone (of any kind of file): a dead door's unfinished save.
bool JournalLeftBehind();

// One step of a journal: a temporary renamed over its target, or a target deleted. The
// journal's own layout records the new contents' size and CRC-32 with each rename, so that
// completing it can tell a rename that was done from one whose temporary was lost; a journal
// of the earlier layout has no such record (Checked false).
struct JournalEntry {
  char Kind = 'R';        // 'R' rename, 'D' delete
  std::string Temporary;  // empty for a deletion
  std::string Target;
  bool Checked = false;
  uint32_t Size = 0;
  uint32_t Crc = 0;
};

// The entries of a journal's bytes; false for bytes that are not a whole journal (cut short,
// a byte changed, not a journal at all). Touches no file.
bool DecodeJournal(const std::string& bytes, std::vector<JournalEntry>& entries);
// Empty when the entry names only what a door writes (a data file of the door directory or a
// bulletin named by PermitJournalTarget, and a temporary of the door's naming beside it); else
// what is wrong with it, in words for the sysop.
std::string JournalEntryRefusal(const JournalEntry& entry);

// Writes the contents to a new temporary file beside target, with target's permissions (or
// those a new file gets), and makes it durable; 0 and the temporary's path, or an error number
// with nothing left behind.
int WriteTemporaryFile(const std::string& target, const void* data, std::size_t count,
                       std::string& temporary);
std::string DirectoryOf(const std::string& path);
// 0, or ErrDiskWrite when the directory's entries could not be made durable.
int SyncDirectory(const std::string& directory);
// A rename or create failure as a run-time error number.
int FileError(int error, const std::string& path);

// Opens a resolved path for reading without waiting on a FIFO, refusing anything but a
// regular file (and, for ownFile, a symbolic link): 0 and the descriptor, or an error number.
int OpenForReading(const std::string& resolved, bool ownFile, int& fd);
// Sets what FileRefusal tells, for a refusal made outside files.cpp.
void NoteFileRefusal(const std::string& why);
// The permissions a file the door makes in the directory gets.
unsigned NewFileMode(const std::string& directory);
// open() that, when it has to make the file (flags holding O_CREAT), gives it NewFileMode
// whatever the umask; -1 with errno set on failure.
int OpenCreating(const std::string& path, int flags);

}  // namespace platform
