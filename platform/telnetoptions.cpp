// Telnet option negotiation by the Q method of RFC 1143, without its queue: the door asks for
// its options once at the start and never changes its mind while a request is open.
#include "platform/telnetoptions.h"

namespace platform {
namespace {

bool WeDo(uint8_t option) { return option == TelnetEcho || option == TelnetSuppressGoAhead; }
bool HeMay(uint8_t option) { return option == TelnetSuppressGoAhead; }

void Send(std::string& replies, uint8_t verb, uint8_t option) {
  replies += static_cast<char>(TelnetIac);
  replies += static_cast<char>(verb);
  replies += static_cast<char>(option);
}

// The other end asks for the option to be on (agree) or off at one side; yes and no are the
// verbs that side answers with (WILL/WONT for ours, DO/DONT for the client's).
void Enable(TelnetOptionSide& side, bool agree, uint8_t option, uint8_t yes, uint8_t no,
            std::string& replies) {
  switch (side.State) {
    case TelnetOptionState::No:
      if (agree) {
        side.State = TelnetOptionState::Yes;
        Send(replies, yes, option);
      } else if (!side.Refused) {
        side.Refused = true;
        Send(replies, no, option);
      }
      break;
    case TelnetOptionState::Yes: break;  // on already: no answer
    case TelnetOptionState::WantNo: side.State = TelnetOptionState::No; break;  // an error of the other end
    case TelnetOptionState::WantYes: side.State = TelnetOptionState::Yes; break;  // our offer accepted
  }
}

void Disable(TelnetOptionSide& side, uint8_t option, uint8_t no, std::string& replies) {
  switch (side.State) {
    case TelnetOptionState::No: break;  // off already: no answer
    case TelnetOptionState::Yes:
      side.State = TelnetOptionState::No;
      Send(replies, no, option);
      break;
    case TelnetOptionState::WantNo:
    case TelnetOptionState::WantYes: side.State = TelnetOptionState::No; break;  // our request answered
  }
}

}  // namespace

void StartTelnetOptions(TelnetOptions& options, std::string& replies) {
  options = TelnetOptions{};
  for (uint8_t option : {TelnetEcho, TelnetSuppressGoAhead}) {
    options.Us[option].State = TelnetOptionState::WantYes;
    Send(replies, TelnetWill, option);
  }
}

void AnswerTelnetOption(TelnetOptions& options, uint8_t verb, uint8_t option, std::string& replies) {
  switch (verb) {
    case TelnetDo: Enable(options.Us[option], WeDo(option), option, TelnetWill, TelnetWont, replies); break;
    case TelnetDont: Disable(options.Us[option], option, TelnetWont, replies); break;
    case TelnetWill: Enable(options.Him[option], HeMay(option), option, TelnetDo, TelnetDont, replies); break;
    case TelnetWont: Disable(options.Him[option], option, TelnetDont, replies); break;
    default: break;
  }
}

}  // namespace platform
