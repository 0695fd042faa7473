// Where a file the door looks for is on the disk, for messages that tell the sysop where the
// door looked: a door started in the wrong directory finds none of its files.
#pragma once
#include <string>

namespace platform {

// The path as ResolvePath finds it, made absolute from the current directory.
std::string FullPath(const std::string& path);

}  // namespace platform
