// Log files that every door copy appends to (the call log): each line goes out in one write on
// a descriptor opened for appending, so lines of doors on other nodes never mix, and outside
// any group of file changes, so a line stays even when the group is discarded.
#pragma once
#include <string>

namespace platform {

// Appends the bytes (one whole line, its end included) to the file, creating it when missing.
// Returns 0, or a run-time error number the caller may ignore: nothing is raised.
int AppendLogLine(const std::string& path, const std::string& bytes);

}  // namespace platform
