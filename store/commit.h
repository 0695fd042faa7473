// The commit that ends every change of the door's files: what a command gathered under the
// exclusive lock lands as one step, or the door stops with the run-time error of the commit.
#pragma once

namespace store {

// Lands what the command gathered under the exclusive lock (nothing under a shared lock); the
// lock stays held for the unlock that follows. A commit that fails ends the door with its
// run-time error once the lock has been let go; ErrorText then says whether the old files
// stand or the journal keeps the change for the next door.
void CommitDoorFiles();

}  // namespace store
