// fifotog PORT ACTION: switches the receive and transmit FIFOs of the 16550 UART of COM1 to
// COM4 on or off, or reports whether they are on. It touches the FIFO control register once,
// prints at most one line of result, and ends with exit code 0, usage text included.
#include <cstdint>
#include <iostream>
#include <string>

#include "platform/rawports.h"

namespace {

void Usage() {
  std::cout << "\n"
               "Fifotog - A Moxitel utility for toggling the 16550's FIFO buffer\n"
               "\n"
               "USAGE:  Fifotog [1-4] [on/off/?]\n"
               "\n"
               "        Where '1' thru '4' is the COM port,  'on' or 'off' will toggle\n"
               "        the FIFO buffer's state, and '?' will show it's status. Turning\n"
               "        the buffered mode on is guaranteed to lock up your system if you\n"
               "        are using OpusCom, and may cause problems with other programs.\n"
               "        It WILL work with X00 version 1.09b, Moxitel, and ProComm Plus.\n"
               "\n";
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The FIFO control register of each port, which reads back as its interrupt identification.
int RegisterOf(const std::string& port) {
  static const struct { const char* Name; uint16_t Address; } ports[] = {
      {"1", 0x3FA}, {"2", 0x2FA}, {"3", 0x3EA}, {"4", 0x2EA}};
  for (const auto& p : ports)
    if (port == p.Name) return p.Address;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string option = argc == 2 ? argv[1] : "";
  if (option == "-h" || option == "--help") {
    Usage();
    return 0;
  }
  if (option == "-V" || option == "--version") {
    std::cout << "Lexicade v3.0f\n";
    return 0;
  }
  if (argc != 3) {
    Usage();
    return 0;
  }
  int address = RegisterOf(argv[1]);
  std::string action = UpperAscii(argv[2]);
  if (address < 0 || (action != "ON" && action != "OFF" && action != "?")) {
    Usage();
    return 0;
  }
  std::string reason;
  if (!platform::OpenRawPorts(reason)) {
    // Nothing was switched, and saying so is better than an empty line that looks like success.
    std::cerr << "Fifotog: cannot reach the I/O ports (" << reason << ")\n";
    return 1;
  }
  auto reg = static_cast<uint16_t>(address);
  if (action == "ON") {
    platform::RawPortOut(reg, 0x07);
  } else if (action == "OFF") {
    platform::RawPortOut(reg, 0x00);
  } else {
    std::cout << "\n";
    bool on = (platform::RawPortIn(reg) & 0xC0) == 0xC0;
    std::cout << "FIFO buffer is turned " << (on ? "ON." : "OFF.") << "\n";
  }
  std::cout << "\n";
  return 0;
}
