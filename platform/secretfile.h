// Files that hold a secret (the league's key): read only when nobody but the door's own user
// could have read or changed them, so a key left readable by others is refused rather than used.
#pragma once
#include <cstddef>
#include <string>

namespace platform {

// The bytes of the file at path when it is a regular file (a symbolic link there is not
// followed), owned by the user the door runs as, with no permission bits for its group or
// others, and of minBytes to maxBytes; else false, secret empty, and why holding what is wrong
// in words for the sysop ("is a symbolic link", "may be read by others: chmod 600 PATH").
bool ReadSecretFile(const std::string& path, std::size_t minBytes, std::size_t maxBytes,
                    std::string& secret, std::string& why);

}  // namespace platform
