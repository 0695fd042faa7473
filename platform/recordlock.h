// The one way the platform takes a lock on a whole file: an open file description lock where
// the kernel has them (a lock of the descriptor, not of the process, so two descriptors of one
// door keep each other out as two doors do), else the classic record lock.
#pragma once

namespace platform {

// type: F_RDLCK or F_WRLCK. wait: block until granted or a signal comes (false with EINTR).
bool RequestRecordLock(int fd, short type, bool wait);

}  // namespace platform
