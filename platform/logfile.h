// Log files that every door copy appends to (the call log, the error log): each line goes out in one write on
// a descriptor opened for appending, so lines of doors on other nodes never mix, and outside
// any group of file changes, so a line stays even when the group is discarded.
#pragma once
#include <string>

namespace platform {

// Appends the bytes (one whole line, its end included) to the file, creating it when missing.
// Returns 0, or a run-time error number the caller may ignore: nothing is raised.
int AppendLogLine(const std::string& path, const std::string& bytes);

// The same for an entry of a log that opens with a header (the error log): the header goes
// first when the file has nothing in it yet. A record lock on the log makes the look at its
// size and the write one step, so two doors failing at once never both write the header, nor
// mix their entries when the disk takes a write in parts. Returns as AppendLogLine.
int AppendLogEntry(const std::string& path, const std::string& header, const std::string& bytes);

// The same for an entry that reports a lasting state (a damaged game): it is appended unless
// the log's last line that begins with subject is already this entry, so the state is logged
// once however many calls and doors meet it, and again after a later line of the same subject
// (its repair). The look and the write are one step under the log's lock.
int AppendLogEntryOnce(const std::string& path, const std::string& header,
                       const std::string& subject, const std::string& bytes);

}  // namespace platform
