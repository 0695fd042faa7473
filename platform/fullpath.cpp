// Absolute paths for the sysop's messages.
#include "platform/fullpath.h"

#include <unistd.h>

#include <climits>

#include "platform/dos.h"

namespace platform {

// Joins the resolved path to the current directory unless it is already absolute: ./a/b in /bbs
// becomes /bbs/a/b.
std::string FullPath(const std::string& path) {
  std::string resolved = ResolvePath(path);
  if (!resolved.empty() && resolved[0] == '/') return resolved;
  while (resolved.compare(0, 2, "./") == 0) resolved.erase(0, 2);
  char directory[PATH_MAX];
  if (getcwd(directory, sizeof directory) == nullptr) return resolved;
  std::string full = directory;
  // The root directory already ends in a slash, so none is added.
  if (full.empty() || full.back() != '/') full += '/';
  return full + resolved;
}

}  // namespace platform
