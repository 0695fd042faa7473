// Raw port access on Linux. /dev/port maps every I/O address to the byte at that offset. The
// simulated register file (LEXIDOOR_PORTS=FILE) does the same with an ordinary file of up to
// 64 KiB, missing bytes reading as 0, with one rule of the 16550: at the FIFO control address
// of each COM port (base + 2) the byte kept is the last FIFO control value written, and a
// read gives the interrupt identification, with bits 6-7 set while the FIFOs are enabled.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/rawports.h"

namespace platform {
namespace {

int portsFd = -1;
bool simulated = false;

bool IsFifoControl(uint16_t port) {
  return port == 0x3FA || port == 0x2FA || port == 0x3EA || port == 0x2EA;
}

uint8_t ReadAt(uint16_t port) {
  uint8_t value = 0;
  if (pread(portsFd, &value, 1, port) != 1) value = simulated ? 0 : 0xFF;
  return value;
}

}  // namespace

bool OpenRawPorts(std::string& reason) {
  const char* file = std::getenv("LEXIDOOR_PORTS");
  simulated = file != nullptr && *file != '\0';
  const char* path = simulated ? file : "/dev/port";
  portsFd = open(path, simulated ? O_RDWR | O_CREAT | O_CLOEXEC : O_RDWR | O_CLOEXEC, 0644);
  if (portsFd < 0) {
    reason = std::string(path) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

uint8_t RawPortIn(uint16_t port) {
  uint8_t value = ReadAt(port);
  if (simulated && IsFifoControl(port)) return (value & 0x01) ? 0xC1 : 0x01;  // nothing pending
  return value;
}

void RawPortOut(uint16_t port, uint8_t value) {
  ssize_t written = pwrite(portsFd, &value, 1, port);
  (void)written;  // as on the bus: a write nobody answers is simply gone
}

}  // namespace platform
