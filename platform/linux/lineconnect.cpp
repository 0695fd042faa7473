// Setting up each kind of line: standard input and output, an inherited descriptor, a TCP
// caller accepted on a listening port or called up, and a serial device under termios.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "platform/line.h"
#include "platform/localconsole.h"
#include "platform/linux/lines.h"
#include "platform/linux/waitsources.h"
#include "platform/signals.h"

namespace platform {
namespace {

// Takes the options off the end of a line's setting: each is a comma and a word we know, so a
// device path with a comma of its own keeps it.
void TakeOptions(std::string& value, LinuxLine& line) {
  for (;;) {
    std::size_t comma = value.rfind(',');
    if (comma == std::string::npos) return;
    std::string option = value.substr(comma + 1);
    for (char& c : option) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (option == "telnet") line.Telnet = true;
    else if (option == "utf8" || option == "utf-8") line.Utf8 = true;
    else if (option == "nocarrier") line.NoCarrier = true;
    else return;
    value.resize(comma);
  }
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// "host:port", "[v6]:port" or, when a default host is given, just "port".
bool SplitHostPort(const std::string& where, const char* defaultHost, std::string& host,
                   std::string& port) {
  std::size_t colon = where.rfind(':');
  if (colon == std::string::npos) {
    if (defaultHost == nullptr) return false;
    host = defaultHost;
    port = where;
  } else {
    host = where.substr(0, colon);
    port = where.substr(colon + 1);
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  // A number must be a TCP port: the resolver would quietly take 99999 modulo 65536.
  if (!port.empty() && port.find_first_not_of("0123456789") == std::string::npos &&
      (port.size() > 5 || std::stol(port) < 1 || std::stol(port) > 65535))
    return false;
  return !host.empty() && !port.empty();
}

std::string SystemReason(const std::string& what) { return what + ": " + std::strerror(errno); }

void MakeNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// A screen is written in one burst and the door then waits for the caller: Nagle's algorithm
// would hold the burst's last packet for the caller's delayed ACK. Not a TCP socket: no harm.
void NoDelay(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool IsSocket(int fd) {
  struct stat st = {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// A descriptor shared with the BBS stays blocking; a pipe or terminal is opened again through
// /proc for a non-blocking writer of the door's own.
void OpenWriter(LinuxLine& line) {
  if (line.Socket) return;  // sends need no writer: MSG_DONTWAIT
  // Only a descriptor the door may write already: a pipe's read end opened again for writing
  // would feed the door its own output.
  int flags = fcntl(line.Out, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return;
  std::string path = "/proc/self/fd/" + std::to_string(line.Out);
  line.Writer = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

void ConnectedSocket(LinuxLine& line, int fd) {
  NoDelay(fd);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  MakeNonBlocking(fd);
  line.In = line.Out = fd;
  line.OwnsDescriptor = true;
  line.Socket = true;
}

bool Listen(LinuxLine& line, std::string& reason) {
  std::string host, port;
  if (!SplitHostPort(line.Where, "127.0.0.1", host, port)) {
    reason = "listen:" + line.Where + ": expected [HOST:]PORT";
    return false;
  }
  addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    reason = "listen:" + line.Where + ": " + gai_strerror(rc);
    return false;
  }
  int listener = -1;
  for (addrinfo* a = found; a != nullptr && listener < 0; a = a->ai_next) {
    listener = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (listener < 0) continue;
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener, a->ai_addr, a->ai_addrlen) != 0 || listen(listener, 1) != 0) {
      reason = SystemReason("listen:" + line.Where);
      close(listener);
      listener = -1;
    }
  }
  freeaddrinfo(found);
  if (listener < 0) return false;
  StdOutLine("Com" + std::to_string(line.Com) + ": waiting for a caller on " + host + ":" + port);
  FlushConsole();  // the sysop sees it now, not when the caller comes
  // Waiting for the caller is the modem waiting for a ring: signals still end the door.
  for (;;) {
    ServiceSignals();
    pollfd fds[2] = {{listener, POLLIN, 0}, {SignalWakeDescriptor(), POLLIN, 0}};
    if (poll(fds, fds[1].fd >= 0 ? 2 : 1, 1000) <= 0) continue;
    if (!(fds[0].revents & POLLIN)) continue;
    int caller = accept(listener, nullptr, nullptr);
    if (caller < 0) continue;
    close(listener);  // only the first caller is taken
    ConnectedSocket(line, caller);
    return true;
  }
}

bool Call(LinuxLine& line, std::string& reason) {
  std::string host, port;
  if (!SplitHostPort(line.Where, nullptr, host, port)) {
    reason = "connect:" + line.Where + ": expected HOST:PORT";
    return false;
  }
  addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    reason = "connect:" + line.Where + ": " + gai_strerror(rc);
    return false;
  }
  int fd = -1;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      reason = SystemReason("connect:" + line.Where);
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) return false;
  ConnectedSocket(line, fd);
  return true;
}

bool OpenDevice(LinuxLine& line, std::string& reason) {
  int fd = open(line.Where.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = SystemReason(line.Where);
    return false;
  }
  termios t = {};
  if (tcgetattr(fd, &t) != 0) {
    reason = SystemReason(line.Where);
    close(fd);
    return false;
  }
  RememberLineMode(fd, t);
  cfmakeraw(&t);
  // The door watches carrier and CTS itself, from the modem lines.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~CRTSCTS;
  // VMIN 1: a read with nothing waiting fails with EAGAIN rather than returning 0, which
  // would look like the end of the stream and drop the caller.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &t);
  line.In = line.Out = fd;
  line.OwnsDescriptor = true;
  return true;
}

speed_t NearestSpeed(uint32_t baud) {
  struct Rate { uint32_t Baud; speed_t Speed; };
  static constexpr Rate rates[] = {{300, B300},     {600, B600},     {1200, B1200},
                                   {2400, B2400},   {4800, B4800},   {9600, B9600},
                                   {19200, B19200}, {38400, B38400}, {57600, B57600},
                                   {115200, B115200}};
  speed_t best = B2400;
  uint32_t bestGap = UINT32_MAX;
  for (const Rate& r : rates) {
    uint32_t gap = r.Baud > baud ? r.Baud - baud : baud - r.Baud;
    if (gap < bestGap) {
      bestGap = gap;
      best = r.Speed;
    }
  }
  return best;
}

}  // namespace

bool ParseLineSetting(const std::string& setting, LinuxLine& line) {
  std::string value = setting;
  line.Telnet = line.Utf8 = line.NoCarrier = false;
  TakeOptions(value, line);
  if (value == "stdio") {
    line.Kind = LineKind::Stdio;
  } else if (StartsWith(value, "fd:")) {
    line.Kind = LineKind::Descriptor;
    line.Where = value.substr(3);
    char* end = nullptr;
    long n = std::strtol(line.Where.c_str(), &end, 10);
    if (line.Where.empty() || *end != '\0' || n < 0 || n > 65535) return false;
  } else if (StartsWith(value, "listen:")) {
    line.Kind = LineKind::Listen;
    line.Where = value.substr(7);
  } else if (StartsWith(value, "connect:")) {
    line.Kind = LineKind::Connect;
    line.Where = value.substr(8);
  } else {
    line.Kind = LineKind::Device;
    line.Where = value;
    return !value.empty();
  }
  return true;
}

bool ConnectLine(LinuxLine& line, std::string& reason) {
  switch (line.Kind) {
    case LineKind::Stdio:
      line.In = 0;
      line.Out = 1;
      line.Socket = IsSocket(line.Out);
      if (IsSocket(line.In)) NoDelay(line.In);
      if (line.Socket) NoDelay(line.Out);
      OpenWriter(line);
      return true;
    case LineKind::Descriptor: {
      int fd = std::atoi(line.Where.c_str());
      if (fcntl(fd, F_GETFD) < 0) {
        reason = SystemReason("fd:" + line.Where);
        return false;
      }
      line.In = line.Out = fd;
      line.Socket = IsSocket(fd);
      if (line.Socket) NoDelay(fd);
      OpenWriter(line);
      return true;
    }
    case LineKind::Listen: return Listen(line, reason);
    case LineKind::Connect: return Call(line, reason);
    case LineKind::Device: return OpenDevice(line, reason);
  }
  return false;
}

void ApplyDeviceSettings(LinuxLine& line, uint32_t baud, uint8_t lineControl) {
  if (line.Kind != LineKind::Device || line.In < 0) return;
  termios t = {};
  if (tcgetattr(line.In, &t) != 0) return;
  speed_t speed = NearestSpeed(baud);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  static constexpr tcflag_t sizes[4] = {CS5, CS6, CS7, CS8};
  t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD);
#ifdef CMSPAR
  t.c_cflag &= ~CMSPAR;
#endif
  t.c_cflag |= sizes[lineControl & 0x03];
  if (lineControl & 0x04) t.c_cflag |= CSTOPB;
  if (lineControl & 0x08) {
    t.c_cflag |= PARENB;
    bool even = lineControl & 0x10;
    bool stick = lineControl & 0x20;
    if (!even) t.c_cflag |= PARODD;  // odd, or mark when sticky
#ifdef CMSPAR
    if (stick) t.c_cflag |= CMSPAR;
#else
    (void)stick;
#endif
  }
  tcsetattr(line.In, TCSANOW, &t);
}

void SetDeviceModemControl(LinuxLine& line, bool dtr, bool rts) {
  if (line.Kind != LineKind::Device || line.In < 0) return;
  int set = 0, clear = 0;
  (dtr ? set : clear) |= TIOCM_DTR;
  (rts ? set : clear) |= TIOCM_RTS;
  if (set != 0) ioctl(line.In, TIOCMBIS, &set);
  if (clear != 0) ioctl(line.In, TIOCMBIC, &clear);
}

uint8_t ReadDeviceModemBits(LinuxLine& line) {
  int bits = 0;
  if (line.In < 0 || ioctl(line.In, TIOCMGET, &bits) != 0) return 0;
  uint8_t msr = 0;
  if (bits & TIOCM_CTS) msr |= LineCts;
  if (bits & TIOCM_DSR) msr |= LineDsr;
  if (bits & TIOCM_RNG) msr |= LineRing;
  if (bits & TIOCM_CAR) msr |= LineCarrier;
  return msr;
}

void CloseLineDescriptors(LinuxLine& line) {
  if (line.Writer >= 0) close(line.Writer);
  line.Writer = -1;
  if (line.OwnsDescriptor && line.In >= 0) close(line.In);
  if (line.OwnsDescriptor && line.Out >= 0 && line.Out != line.In) close(line.Out);
  line.In = line.Out = -1;
}

}  // namespace platform
