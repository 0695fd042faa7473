// Files handed to and taken from another program's spool directories (a mailer's outbound and
// inbound): every step durable before it returns, nothing ever half-written under its own
// name, and no file of another program read through a link or waited on as a FIFO. Paths are
// taken as spelled: the mailer looks for its names exactly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Writes the bytes as directory/name: under a temporary name in the directory (a dot, the
// name, ".tmp" and a unique tail, which no mailer sends), made durable, renamed to name, and
// the directory made durable. 0 or a run-time error number, nothing left behind on failure.
// A temporary of the same name that a killed copy left is removed first.
int SpoolFile(const std::string& directory, const std::string& name, const void* data,
              std::size_t count);

// Creates a flag file that must not exist yet (O_CREAT | O_EXCL), holding this process's id:
// 0 and taken true; 0 and taken false when it exists already; else an error number.
int CreateFlagFile(const std::string& path, bool& taken);
int RemoveFlagFile(const std::string& path);

// Appends the line (given without its end) and CR LF to the file, creating it when missing,
// on a line of its own even when the file's last line has no end, and makes it durable (the
// directory too when the file is new).
int AppendLineDurably(const std::string& path, const std::string& line);

bool IsDirectory(const std::string& path);

// Makes the directory when it is missing (its parent must exist), durably.
int MakeDirectory(const std::string& path);

// The names of the regular files in the directory (no link, no directory, no device).
int ListRegularFiles(const std::string& directory, std::vector<std::string>& names);

// When the file was last changed, in nanoseconds since the epoch, for ordering.
int FileChangedAt(const std::string& path, int64_t& nanoseconds);

// At most limit bytes of the regular file at path; a link at path is not followed and a FIFO
// is not waited on (both refused with ErrAccessDenied).
int ReadSpoolFile(const std::string& path, std::size_t limit, std::string& bytes);

// Deletes the file and makes the deletion durable.
int RemoveSpoolFile(const std::string& path);

// Moves directory/name to directory/subdirectory/newName (the subdirectory made when missing)
// and makes both directories durable.
int MoveIntoSubdirectory(const std::string& directory, const std::string& name,
                         const std::string& subdirectory, const std::string& newName);

// The path as an absolute one (the current directory before a relative path), its directory's
// links resolved; empty when the directory does not exist.
std::string AbsolutePath(const std::string& path);

}  // namespace platform
