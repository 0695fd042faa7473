// The lobby's screen dialogue over the console layer of the session.
#include "lobby/dialogue.h"

#include "session/console.h"
#include "session/session.h"

namespace lobby {

namespace {

int Port() { return session::DoorSession.ComPort; }
bool Echo() { return session::DoorSession.LocalEcho; }

uint8_t Upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }

}  // namespace

void Out(const std::string& text) { session::SendText(Port(), Echo(), text); }
void OutLine(const std::string& text) { session::SendLine(Port(), Echo(), text); }

void Colour(const std::string& text) {
  if (session::DoorSession.AnsiGraphics) Out(text);
}

void At(int row, int column) { session::GotoXY(Port(), Echo(), row, column); }
void ClearLine() { session::ClearToEndOfLine(Port(), Echo()); }
void Clear() { session::ClearScreen(Port(), Echo()); }
void Pause() { session::PressAnyKey(Port(), Echo()); }
// Keys typed for a command that was refused are no answers to the questions after it.
void RefusalPause() {
  session::DiscardTypeAhead(Port());
  session::PressAnyKey(Port(), Echo());
}

uint8_t WaitForKey(const std::string& accepted) {
  for (;;) {
    uint8_t key = Upper(session::GetKey(Port(), Echo()));
    if (key != 0 && accepted.find(static_cast<char>(key)) != std::string::npos) return key;
    if (!session::CarrierPresent(Port()) || session::DoorSession.MinutesRemaining <= 0) return 0;
  }
}

}  // namespace lobby
