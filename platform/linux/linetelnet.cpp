// Telnet on a caller's stream, through Debian's libtelnet: the door offers to echo and to
// suppress go-ahead (so the client sends each key at once and shows nothing itself), refuses
// every other option, takes IAC sequences and the NUL or LF a client sends after CR out of
// the input, and doubles 255 in its output. Everything else passes as it is, 8 bits wide.
// libtelnet parses and escapes; the options are negotiated by telnetoptions, since libtelnet's
// own tracking answers every repeated request for an option it refuses.
// The door never offers compression, yet libtelnet built with zlib starts inflating whatever
// follows IAC SB COMPRESS2 IAC SE, whether the option was agreed or not: a few kilobytes of a
// crafted stream would come in as megabytes. A caller who starts it, or whom libtelnet reports
// as breaking the protocol, is taken for a bad line and the call ends.
#include <cstdint>
#include <cstddef>
#include <string>

#include "platform/line.h"
#include "platform/linux/lines.h"
#include "platform/telnetoptions.h"

#if __has_include(<libtelnet.h>)
#include <libtelnet.h>
#define LEXIDOOR_HAVE_LIBTELNET 1
#endif

namespace platform {

#ifdef LEXIDOOR_HAVE_LIBTELNET
namespace {

// One negotiation state per line that speaks telnet.
TelnetOptions optionsOfLine[LineCount + 1];

TelnetOptions& OptionsOf(const LinuxLine& line) {
  return optionsOfLine[line.Com >= 1 && line.Com <= LineCount ? line.Com : 0];
}

void Deliver(LinuxLine& line, const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    auto c = static_cast<uint8_t>(bytes[i]);
    bool dropped = line.AfterCr && (c == 0 || c == 10);
    line.AfterCr = c == 13;
    if (!dropped) line.Incoming.push_back(c);
  }
}

void Refuse(LinuxLine& line, const std::string& why) {
  if (line.TelnetFault.empty()) line.TelnetFault = "the caller's telnet sent " + why + "; the call ends";
}

void OnEvent(telnet_t*, telnet_event_t* event, void* data) {
  auto& line = *static_cast<LinuxLine*>(data);
  switch (event->type) {
    case TELNET_EV_DATA: Deliver(line, event->data.buffer, event->data.size); break;
    case TELNET_EV_SEND: line.Outgoing.append(event->data.buffer, event->data.size); break;
    case TELNET_EV_WILL: AnswerTelnetOption(OptionsOf(line), TelnetWill, event->neg.telopt, line.Outgoing); break;
    case TELNET_EV_WONT: AnswerTelnetOption(OptionsOf(line), TelnetWont, event->neg.telopt, line.Outgoing); break;
    case TELNET_EV_DO: AnswerTelnetOption(OptionsOf(line), TelnetDo, event->neg.telopt, line.Outgoing); break;
    case TELNET_EV_DONT: AnswerTelnetOption(OptionsOf(line), TelnetDont, event->neg.telopt, line.Outgoing); break;
    case TELNET_EV_SUBNEGOTIATION:
      if (event->sub.telopt == TELNET_TELOPT_COMPRESS2) Refuse(line, "compression the door never offered");
      break;  // every other subnegotiation is ignored
    case TELNET_EV_COMPRESS: Refuse(line, "compression the door never offered"); break;
    case TELNET_EV_WARNING:
    case TELNET_EV_ERROR: Refuse(line, event->error.msg != nullptr ? event->error.msg : "a bad stream"); break;
    default: break;  // other commands are ignored
  }
}

telnet_t* StateOf(LinuxLine& line) { return static_cast<telnet_t*>(line.TelnetState); }

}  // namespace

bool TelnetAvailable() { return true; }

void TelnetStart(LinuxLine& line) {
  line.TelnetFault.clear();
  if (!line.Telnet) return;
  // In proxy mode libtelnet passes every negotiation on and answers none itself.
  telnet_t* t = telnet_init(nullptr, OnEvent, TELNET_FLAG_PROXY, &line);
  line.TelnetState = t;
  if (t == nullptr) return;
  StartTelnetOptions(OptionsOf(line), line.Outgoing);
}

void TelnetReceived(LinuxLine& line, const uint8_t* bytes, std::size_t count) {
  if (telnet_t* t = StateOf(line)) {
    // A byte at a time: the IAC SE that would start compression is then the last byte libtelnet
    // is given, so nothing after it is ever inflated, and nothing more is taken once refused.
    for (std::size_t i = 0; i < count && line.TelnetFault.empty(); ++i)
      telnet_recv(t, reinterpret_cast<const char*>(bytes + i), 1);
  } else {
    line.Incoming.insert(line.Incoming.end(), bytes, bytes + count);
  }
}

void TelnetSend(LinuxLine& line, uint8_t byte) {
  if (telnet_t* t = StateOf(line)) {
    char c = static_cast<char>(byte);
    telnet_send(t, &c, 1);
  } else {
    line.Outgoing += static_cast<char>(byte);
  }
}

void TelnetEnd(LinuxLine& line) {
  if (telnet_t* t = StateOf(line)) telnet_free(t);
  line.TelnetState = nullptr;
}

#else  // built without libtelnet: the line carries the bytes as they are

bool TelnetAvailable() { return false; }
void TelnetStart(LinuxLine&) {}
void TelnetReceived(LinuxLine& line, const uint8_t* bytes, std::size_t count) {
  line.Incoming.insert(line.Incoming.end(), bytes, bytes + count);
}
void TelnetSend(LinuxLine& line, uint8_t byte) { line.Outgoing += static_cast<char>(byte); }
void TelnetEnd(LinuxLine&) {}

#endif

}  // namespace platform
