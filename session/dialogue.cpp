// The door's screen dialogue over the console layer of the session.
#include "session/dialogue.h"

#include "session/session.h"
#include "session/textutil.h"

namespace session {

namespace {

constexpr uint8_t EscapeKey = 27;

// Port and Echo read DoorSession at each call, so a changed port or echo setting applies from the
// next output.
int Port() { return DoorSession.ComPort; }
bool Echo() { return DoorSession.LocalEcho; }

}  // namespace

void Out(const std::string& text) { SendText(Port(), Echo(), text); }
void OutLine(const std::string& text) { SendLine(Port(), Echo(), text); }

void Colour(const std::string& text) {
  if (DoorSession.AnsiGraphics) Out(text);
}

void At(int row, int column) { GotoXY(Port(), Echo(), row, column); }
void ClearLine() { ClearToEndOfLine(Port(), Echo()); }
void Clear() { ClearScreen(Port(), Echo()); }
void Pause() { PressAnyKey(Port(), Echo()); }
// Keys typed for a command that was refused are no answers to the questions after it.
void RefusalPause() {
  // Must come first: PressAnyKey takes a single key, so one typed ahead would end the pause at
  // once.
  DiscardTypeAhead(Port());
  PressAnyKey(Port(), Echo());
}

// Tests the minutes last stored, mostly by GetKey, and does not read the clock itself, so it
// belongs after a key read.
bool WaitOver() { return !CarrierPresent(Port()) || DoorSession.MinutesRemaining <= 0; }

uint8_t NextKey() {
  const uint8_t key = KitUpCase(GetKey(Port(), Echo()));
  if (key == EscapeKey) ScanCodeOfSequence(Port(), Echo());
  return key;
}

uint8_t RawKey() { return GetKey(Port(), Echo()); }
uint8_t SequenceScanCode() { return ScanCodeOfSequence(Port(), Echo()); }

uint8_t WaitForKey(const std::string& accepted) {
  for (;;) {
    const uint8_t key = NextKey();
    // Tested before WaitOver, so an accepted key still counts if the minutes have just run out.
    // GetKey's 0 for an unanswered wait is never an answer. With "YN", 'y' returns 'Y' while 'x'
    // reads on.
    if (key != 0 && accepted.find(static_cast<char>(key)) != std::string::npos) return key;
    if (WaitOver()) return 0;
  }
}

uint8_t AskForKey(int row, const std::string& question, const std::string& accepted,
                  bool clearRow) {
  for (;;) {
    // Going back to column 1 on each pass writes the question over itself after a rejected key.
    At(row, 1);
    if (clearRow) ClearLine();
    Out(question);
    const uint8_t key = NextKey();
    if (key != 0 && accepted.find(static_cast<char>(key)) != std::string::npos) return key;
    if (WaitOver()) return 0;
  }
}

void CommandPrompt(int row) {
  const std::string minutes = std::to_string(DoorSession.MinutesRemaining);
  At(row, 1);
  if (DoorSession.AnsiGraphics) {
    // The std::string is needed because two character pointers cannot be joined with +.
    Out(std::string(BoldCyan) + "(" + Yellow + minutes + Cyan + " min Remain)" + Green +
        " Your Command? ");
  } else {
    Out("(" + minutes + " min Remain) Your Command? ");
  }
}

}  // namespace session
