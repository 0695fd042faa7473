// Temporary stand-ins so the door links while the serial driver and the drop-file readers are
// being written; the real definitions replace these.
#include <cstdint>
#include <string>

namespace bbs {
__attribute__((weak)) void ComInit() {}
__attribute__((weak)) bool ComOpen(int, uint16_t, char, int, int, int, int, bool) { return false; }
__attribute__((weak)) void ComClose(int, bool) {}
__attribute__((weak)) bool ComGetByte(int, uint8_t&) { return false; }
__attribute__((weak)) bool ComPeekByte(int, uint8_t&) { return false; }
__attribute__((weak)) bool ComPutByte(int, uint8_t) { return false; }
__attribute__((weak)) uint8_t ComModemStatus(int) { return 0; }
__attribute__((weak)) bool ComSetFlowControl(int, bool) { return false; }
__attribute__((weak)) void ReadDropFile(char, const std::string&) {}
}  // namespace bbs

namespace platform {
__attribute__((weak)) void IdleWait(int) {}
}  // namespace platform
