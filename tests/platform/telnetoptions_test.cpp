// Telnet option negotiation: the door's offers, the answers that change an option's state,
// and silence for requests that change nothing, however often they come.
#include "platform/telnetoptions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform;

// Drives the door's side of telnet negotiation and compares the exact bytes it sends back. Iac
// builds a three-byte command for the expected replies. Each test starts with StartTelnetOptions,
// which puts the door's offers in the reply string, then passes requests to AnswerTelnetOption,
// which appends any answer. The options object carries the state from one request to the next.
std::string Iac(uint8_t verb, uint8_t option) {
  return std::string{static_cast<char>(TelnetIac), static_cast<char>(verb), static_cast<char>(option)};
}

// An option the door refuses in both directions: DO is answered with WONT and WILL with DONT.
constexpr uint8_t TerminalType = 24;

TEST(TelnetOptions, TheDoorOffersEchoAndSuppressGoAhead) {
  TelnetOptions options;
  std::string replies;
  StartTelnetOptions(options, replies);
  // Two commands of IAC WILL: option 1 is echo, option 3 suppress go-ahead.
  EXPECT_EQ(replies, "\xff\xfb\x01\xff\xfb\x03");
}

TEST(TelnetOptions, EachRequestIsAnsweredOnlyWhenItChangesTheState) {
  struct Step { const char* what; uint8_t verb, option; std::string reply; };
  // The steps share one options object, so their order matters. The first DO for echo answers the
  // door's own offer and gets no reply, but after a DONT the same DO gets a WILL. The door's end
  // and the client's end are tracked apart, so an option refused for one is still answered once
  // for the other.
  const Step steps[] = {
      {"offer of echo accepted", TelnetDo, TelnetEcho, ""},
      {"offer of go-ahead accepted", TelnetDo, TelnetSuppressGoAhead, ""},
      {"echo asked for again", TelnetDo, TelnetEcho, ""},
      {"echo turned off", TelnetDont, TelnetEcho, Iac(TelnetWont, TelnetEcho)},
      {"echo turned off again", TelnetDont, TelnetEcho, ""},
      {"echo turned on again", TelnetDo, TelnetEcho, Iac(TelnetWill, TelnetEcho)},
      {"an option the door lacks", TelnetDo, TerminalType, Iac(TelnetWont, TerminalType)},
      {"the same, asked again", TelnetDo, TerminalType, ""},
      {"the same, offered by the client", TelnetWill, TerminalType, Iac(TelnetDont, TerminalType)},
      {"the same, offered again", TelnetWill, TerminalType, ""},
      {"off already at both ends", TelnetDont, TerminalType, ""},
      {"off already at the client", TelnetWont, TerminalType, ""},
      {"the client offers go-ahead", TelnetWill, TelnetSuppressGoAhead, Iac(TelnetDo, TelnetSuppressGoAhead)},
      {"offered again", TelnetWill, TelnetSuppressGoAhead, ""},
      {"the client stops it", TelnetWont, TelnetSuppressGoAhead, Iac(TelnetDont, TelnetSuppressGoAhead)},
      {"stopped again", TelnetWont, TelnetSuppressGoAhead, ""},
      {"the client offers to echo", TelnetWill, TelnetEcho, Iac(TelnetDont, TelnetEcho)},
      {"and again", TelnetWill, TelnetEcho, ""},
  };
  TelnetOptions options;
  std::string replies;
  StartTelnetOptions(options, replies);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Answers are appended, so the opening offers and the previous step's answer must go before
    // comparing.
    replies.clear();
    AnswerTelnetOption(options, step.verb, step.option, replies);
    EXPECT_EQ(replies, step.reply);
  }
}

TEST(TelnetOptions, AFloodOfRequestsGetsOneAnswerPerOption) {
  TelnetOptions options;
  std::string replies;
  StartTelnetOptions(options, replies);
  replies.clear();
  for (int round = 0; round < 1000; ++round) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int option = 0; option < 256; ++option) {
      AnswerTelnetOption(options, TelnetDo, static_cast<uint8_t>(option), replies);
      AnswerTelnetOption(options, TelnetWill, static_cast<uint8_t>(option), replies);
    }
  }
  // 254 refusals of DO, 255 of WILL (the client may suppress go-ahead: one DO for it).
  EXPECT_EQ(replies.size(), 3u * (254 + 255 + 1));
}

TEST(TelnetOptions, ARefusedOfferMayBeTakenUpLater) {
  TelnetOptions options;
  std::string replies;
  StartTelnetOptions(options, replies);
  replies.clear();
  AnswerTelnetOption(options, TelnetDont, TelnetEcho, replies);  // the client declines
  EXPECT_EQ(replies, "");
  AnswerTelnetOption(options, TelnetDo, TelnetEcho, replies);  // and asks for it after all
  EXPECT_EQ(replies, Iac(TelnetWill, TelnetEcho));
}

}  // namespace
