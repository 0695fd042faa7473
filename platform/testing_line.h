// The test build's serial lines: what the caller sends is fed in by the test, what the door
// sent is taken out, and carrier, CTS and a stalled line are set by hand. The UARTs, the
// interrupt controller and the vectors are the same simulation the door runs on.
#pragma once
#include <cstdint>
#include <string>

namespace platform::testing {

void ResetLines();  // every line idle with carrier and CTS on; UARTs and 8259 as at power-on

void FeedLine(int com, const std::string& bytes);  // the caller sends; interrupts follow
std::string TakeLineOutput(int com);               // everything the door sent since last taken
int LineOutputUnderLock();  // bytes sent to a caller while the door files were locked
void SetCarrier(int com, bool present);
void SetCts(int com, bool on);
void SetLineAccepting(int com, bool accepting);    // false: the line takes nothing more for now

// Opening the port then fails for this reason, as a missing descriptor or device would.
void SetLineFailure(int com, const std::string& reason);
// The caller's line named on the command line and the one a drop file handed over.
std::string NamedCallersLine();
std::string OfferedCallersLine();

bool LineWasOpened(int com);
bool LineDtr(int com);
bool LineRts(int com);
uint32_t LineBaud(int com);
uint8_t LineFrame(int com);  // the line control byte the driver programmed
std::size_t LineWaiting(int com);  // bytes fed that the UART has not taken yet

}  // namespace platform::testing
