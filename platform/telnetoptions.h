// Telnet option negotiation with a caller: which options are on at each end, and the answer
// to each request, by the "Q method" of RFC 1143. The door turns on echo and suppress-go-ahead
// at its end and lets the client suppress go-ahead; it refuses everything else. A request is
// answered only when it changes an option's state, and a refusal only once for each option,
// so a caller repeating requests gets no stream of answers.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace platform {

inline constexpr uint8_t TelnetIac = 255;
inline constexpr uint8_t TelnetWill = 251;
inline constexpr uint8_t TelnetWont = 252;
inline constexpr uint8_t TelnetDo = 253;
inline constexpr uint8_t TelnetDont = 254;
inline constexpr uint8_t TelnetEcho = 1;
inline constexpr uint8_t TelnetSuppressGoAhead = 3;

enum class TelnetOptionState : uint8_t { No, Yes, WantNo, WantYes };

struct TelnetOptionSide {
  TelnetOptionState State = TelnetOptionState::No;
  bool Refused = false;  // a refusal was sent already: the same request is not answered again
};

// Both ends of every option: Us for what the door does (WILL/WONT), Him for the client (DO/DONT).
struct TelnetOptions {
  std::array<TelnetOptionSide, 256> Us{};
  std::array<TelnetOptionSide, 256> Him{};
};

// Fresh state, and the door's own offers (IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD) appended
// to replies.
void StartTelnetOptions(TelnetOptions& options, std::string& replies);
// A WILL, WONT, DO or DONT received for the option; the answer, if any, appended to replies.
void AnswerTelnetOption(TelnetOptions& options, uint8_t verb, uint8_t option, std::string& replies);

}  // namespace platform
