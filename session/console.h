// The console layer: every screen goes to the caller over the serial port and is echoed on the
// local screen; every key comes from the caller or the local keyboard. Also the caller's time,
// the carrier test, the sysop's chat, the local status line, and opening and closing the port.
#pragma once
#include <cstdint>
#include <string>

namespace session {

void SendChar(int port, bool echo, uint8_t c);
void SendText(int port, bool echo, const std::string& text);
void SendLine(int port, bool echo, const std::string& text);
void ClearScreen(int port, bool echo);
void ClearToEndOfLine(int port, bool echo);
void GotoXY(int port, bool echo, int row, int column);
void EchoLocal(uint8_t c);
bool CarrierPresent(int port);
uint8_t GetKey(int port, bool echo);
std::string ReadLine(int port, bool echo);
void PressAnyKey(int port, bool echo);
// Drops the keys typed ahead, from the caller and the local keyboard. Called after a refusal
// is shown and before its key wait, so that keys typed for the refused move run no command.
void DiscardTypeAhead(int port);
int16_t MinutesLeft(int32_t start, int16_t allowed);
void ChatMode(int port);
void ShowStatusLine();
bool OpenComPort(int port);
void CloseComPort(int port);
// A screen file sent whole; ownFile for a file the door writes (a symbolic link there is refused).
void SendFile(int port, bool echo, const std::string& name, bool ownFile = false);

// A remote caller's terminal sends the arrow and Delete keys as ANSI sequences (ESC [ A and
// so on) where the local keyboard gives the extended-key prefix and a scan code. Called after
// an ESC: reads the rest of the sequence and gives that scan code ('H' up, 'P' down, 'K' left,
// 'M' right, 'S' Delete), so that the last letter of a sequence is never taken for a typed
// key; anything else after ESC gives 0. An ESC that no "[" or "O" follows within about 50 ms
// is a lone one: it gives 0 at once and the key after it is left for the next read.
uint8_t ScanCodeOfSequence(int port, bool echo);
// The port speed OpenComPort chooses from the first two characters of the connect speed.
uint16_t BaudFromSpeed(const std::string& speed);

// The colour reset sent after coloured texts in both display modes.
inline constexpr const char* ColourReset = "\x1b[0m\x1b[1m\x1b[33m";

}  // namespace session
