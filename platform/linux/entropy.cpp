// The Linux build's random source for the tile draws: the kernel's generator, so that no
// player can work out a draw from the time it happened.
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/dos.h"
#include "platform/random.h"

namespace platform {

namespace {

bool ReadUrandom(uint32_t& value) {
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t got = read(fd, &value, sizeof value);
  close(fd);
  return got == static_cast<ssize_t>(sizeof value);
}

}  // namespace

uint32_t SystemRandomSeed() {
  uint32_t value = 0;
  for (;;) {
    // Waits only while the kernel's pool is not yet set up, early in a boot.
    const ssize_t got = getrandom(&value, sizeof value, 0);
    if (got == static_cast<ssize_t>(sizeof value)) return value;
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  // A kernel without getrandom (before 3.17, or a sandbox that forbids it).
  if (ReadUrandom(value)) return value;
  // Nothing else is left: the time of day, as the door drew before.
  uint16_t hour, minute, second, hundredths;
  GetTime(hour, minute, second, hundredths);
  return ((static_cast<uint32_t>(hour) * 60 + minute) * 60 + second) * 100 + hundredths;
}

}  // namespace platform
