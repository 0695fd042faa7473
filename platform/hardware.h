// The PC's serial hardware as the door's driver sees it: the I/O ports of the UARTs and the
// 8259 interrupt controller, the processor's interrupt flag and the interrupt vector table.
// The UARTs are simulated; each one's far side is a real byte stream (LEXIDOOR_COM1..4).
#pragma once
#include <cstdint>
#include <string>

namespace platform {

uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

void DisableInterrupts();
void EnableInterrupts();

using InterruptHandler = void (*)();
InterruptHandler GetIntVec(uint8_t vector);
void SetIntVec(uint8_t vector, InterruptHandler handler);

// The poll step of every key-wait loop: moves bytes between the simulated UARTs and their
// lines, raises pending interrupts, and sleeps until line traffic or a local key arrives or
// maxMilliseconds pass, so that an idle door uses no CPU.
void IdleWait(int maxMilliseconds);

// Which stream is the caller's line (the values of LEXIDOOR_COMn, e.g. "fd:5,telnet"). One named
// on the command line wins over LEXIDOOR_COMn; one the BBS hands over in its drop file (a socket
// or comm handle) is used only when neither names a line. Either applies to the port the door
// opens.
void NameCallersLine(const std::string& setting);
void OfferCallersLine(const std::string& setting);
// Whether the launch line itself names COM n's line (on the command line or in LEXIDOOR_COMn),
// which makes the call a remote one on that line whatever the drop file says of its port.
bool CallersLineNamed(int com);
// Why the port's line could not be set up when the port was opened ("fd:77: Bad file
// descriptor"); empty when it was, or when the port was never opened.
std::string LineFailure(int com);

}  // namespace platform
