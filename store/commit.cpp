// The door's side of the commit: the platform reports a failed commit, and for the door it is
// fatal, since the command's change cannot be said to be saved.
#include "store/commit.h"

#include "platform/doorfiles.h"
#include "platform/dos.h"

namespace store {

void CommitDoorFiles() {
  const int error = platform::CommitDoorFileChanges();
  if (error == 0) return;
  // The lock goes first: the end handlers write to the caller's line and wait for it.
  platform::UnlockDoorFiles();
  platform::RunError(error);
}

}  // namespace store
