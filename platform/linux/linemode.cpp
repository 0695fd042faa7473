// Which descriptors are the caller's line, and the terminal modes of a line that is a terminal.
// A BBS that runs doors on a pseudo-terminal hands the door a line in the terminal's default
// (cooked) mode: it is made raw while the door has it, and put back as it was at every way out,
// crashes included.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>

#include "platform/linux/lines.h"

namespace platform {
namespace {

struct SavedMode {
  int Fd = -1;
  struct termios Mode;
};

std::array<SavedMode, 8> saved;
bool atExitRegistered = false;

bool SameFile(const struct stat& a, const struct stat& b) {
  if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) return a.st_rdev == b.st_rdev;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What a descriptor is, with a terminal taken as the device behind it: a descriptor opened
// through /dev/tty is the controlling terminal's device, not /dev/tty's own.
bool Describe(int fd, struct stat& st) {
  if (fd < 0 || fstat(fd, &st) != 0) return false;
#ifdef TIOCGDEV
  unsigned int device = 0;
  if (S_ISCHR(st.st_mode) && isatty(fd) && ioctl(fd, TIOCGDEV, &device) == 0)
    st.st_rdev = makedev(major(device), minor(device));
#endif
  return true;
}

bool SameAsDescriptor(const struct stat& st, int fd) {
  struct stat other = {};
  return Describe(fd, other) && SameFile(st, other);
}

}  // namespace

bool SameFileOrTerminal(int a, int b) {
  struct stat st = {};
  return Describe(a, st) && SameAsDescriptor(st, b);
}

bool IsCallersLine(int fd) {
  struct stat st = {};
  if (!Describe(fd, st)) return false;
  for (int com = 1; com <= 4; ++com) {
    std::string setting = ChosenLineSetting(com);
    if (setting.empty()) continue;  // an unnamed port's serial device is no console's
    LinuxLine line;
    if (!ParseLineSetting(setting, line)) continue;
    switch (line.Kind) {
      case LineKind::Stdio:
        if (SameAsDescriptor(st, STDIN_FILENO) || SameAsDescriptor(st, STDOUT_FILENO)) return true;
        break;
      case LineKind::Descriptor:
        if (SameAsDescriptor(st, std::atoi(line.Where.c_str()))) return true;
        break;
      case LineKind::Device: {
        struct stat device = {};
        if (stat(line.Where.c_str(), &device) == 0 && SameFile(st, device)) return true;
        break;
      }
      case LineKind::Listen:
      case LineKind::Connect: break;  // sockets of the door's own making
    }
  }
  for (int com = 1; com <= 4; ++com)
    if (LineDescriptorsOf(com, fd)) return true;
  return false;
}

void RememberLineMode(int fd, const struct termios& mode) {
  // The first mode seen is the one to put back; standard input and output are often one
  // terminal, whose mode is kept once.
  for (SavedMode& s : saved)
    if (s.Fd >= 0 && (s.Fd == fd || SameFileOrTerminal(s.Fd, fd))) return;
  for (SavedMode& s : saved) {
    if (s.Fd >= 0) continue;
    s.Fd = fd;
    s.Mode = mode;
    break;
  }
  if (!atExitRegistered) {
    atExitRegistered = true;
    std::atexit(RestoreLineModes);
  }
}

void MakeLineRaw(int fd) {
  struct termios mode = {};
  if (!isatty(fd) || tcgetattr(fd, &mode) != 0) return;
  for (const SavedMode& s : saved)
    if (s.Fd >= 0 && SameFileOrTerminal(s.Fd, fd)) return;  // already raw
  RememberLineMode(fd, mode);
  // No echo, no line editing, no signal keys, no output processing, eight bits: every byte
  // the caller types reaches the door and every byte of a screen reaches the caller as sent.
  struct termios raw = mode;
  cfmakeraw(&raw);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY);  // flow control is the door's own
  tcsetattr(fd, TCSANOW, &raw);
}

void RestoreLineMode(int fd) {
  for (SavedMode& s : saved) {
    if (s.Fd != fd) continue;
    tcsetattr(s.Fd, TCSANOW, &s.Mode);
    s.Fd = -1;
  }
}

void RestoreLineModes() {
  // Only tcsetattr: this also runs from the crash handler.
  for (SavedMode& s : saved)
    if (s.Fd >= 0) tcsetattr(s.Fd, TCSANOW, &s.Mode);
}

}  // namespace platform
