// Raw I/O port access for the FIFO utility, which touches one UART register and ends: the
// machine's ports through /dev/port where it allows that, or, when LEXIDOOR_PORTS names a
// file, a simulated register file of 16550 UARTs kept in that file.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Opens the ports; false with a reason when neither the machine's nor the simulated ones
// can be reached.
bool OpenRawPorts(std::string& reason);
uint8_t RawPortIn(uint16_t port);
void RawPortOut(uint16_t port, uint8_t value);

}  // namespace platform
