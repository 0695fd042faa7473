// Several door copies (one per node, and the sysop at the console) work on one door directory
// at once. They share its data files through one lock on "Lexicade.Lck", and a command's
// changes to several files land together or not at all, even when the door dies half-way.
#pragma once
#include <string>

namespace platform {

enum class DoorLock { Shared, Exclusive };

// How long a door waits for another door to finish with the files before giving up.
inline constexpr unsigned DoorLockWaitMilliseconds = 5000;
inline constexpr const char* DoorLockFileName = "Lexicade.Lck";

// Takes the lock on the door directory (the current directory), waiting a bounded time;
// false when another door held it all that while (nothing is locked then). A POSIX record lock,
// so a door that is killed or crashes never leaves it behind, with a lock on the directory
// beside it, so that a lock file deleted or replaced meanwhile lets no second door in. Never
// held across a key wait.
bool LockDoorFiles(DoorLock kind);
// The same, waiting at most the given time: a door that tells its caller of a long wait waits
// in two parts with the word between them.
bool LockDoorFilesWithin(DoorLock kind, unsigned milliseconds);
// Lands the changes gathered under the exclusive lock as one step (see below), together with
// what the pre-commit hook adds to them; the lock stays held. 0, or the run-time error number
// (ErrorText then says what the files hold): the caller decides whether it is fatal. Under a
// shared lock, or none, there is nothing to land.
int CommitDoorFileChanges();
// Releases the lock. What was gathered under it and not committed is dropped: a command that
// never came to its commit leaves the files as they were.
void UnlockDoorFiles();
bool DoorFilesLocked();

// ---- Changes to several files as one step ------------------------------------------------
// Between BeginFileChanges and CommitFileChanges, SaveFileAtomic, AppendFileAtomic and
// DeleteFile of files in the door directory are gathered rather than applied; reading such a
// file meanwhile sees the gathered contents. CommitFileChanges makes them durable as one step
// (a journal) and then applies them; a door that dies before the journal is durable leaves the
// old files, one that dies after it leaves the new ones once RecoverFileChanges has run.
// LockDoorFiles(Exclusive) begins a group and CommitDoorFileChanges commits it.
void BeginFileChanges();
int CommitFileChanges();   // 0 or a run-time error number (the old files are then whole)
void DiscardFileChanges();
bool FileChangesPending();
// Runs done(value) once the changes gathered so far are committed (at once outside a group),
// never for changes discarded or a commit that failed, so that what the door counts as saved
// is what the files hold.
void WhenFileChangesCommitted(void (*done)(int), int value);
// Completes or discards what a door that died left behind (a journal, stray temporary files).
// Called under the exclusive lock. 0, or the run-time error that stops the door, ErrorText
// then saying why: a journal that exists but cannot be read, names a file that is not the
// door's, or cannot be completed. Such a journal and every temporary are left as they are.
int RecoverFileChanges();
// A file besides the door directory's own data files that a journal may replace or delete
// (the exit bulletins of the configuration); the data files are named the same way. A journal
// that names any other file is refused.
void PermitJournalTarget(const std::string& path);
// Every file of a folder of the door directory whose name accepts takes (the league's spool of
// packets) may be a journal's target too.
void PermitJournalFolder(const std::string& folder, bool (*accepts)(const std::string& name));
// Runs under the exclusive lock right before a group that changes files is committed (by
// CommitDoorFileChanges), so that what follows from the change (the league's packets and
// records) lands with it in one step.
void SetBeforeCommit(void (*hook)());

}  // namespace platform
