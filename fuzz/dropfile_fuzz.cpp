// The BBS's drop file in each of its layouts: the first byte of the input chooses the layout
// ('1' to '9' as the door types number them), the rest is the file. A file the door cannot use
// stops it; one it takes must leave the caller's fields within their 25 characters, which is
// what the index and game files can hold of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bbs/dropfiles.h"
#include "fuzz/fuzzing.h"
#include "platform/testing.h"
#include "session/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzzing::InScratchDirectory scratch("dropfile");
  fuzzing::Input in{data, size};
  const char doorType = static_cast<char>('1' + static_cast<uint8_t>(in.Byte() - '1') % 9);
  fuzzing::WriteFile("drop", in.Rest());

  platform::testing::Reset();
  session::DoorSession = {};
  session::DoorSession.SysopFirstName = "Joe";
  session::DoorSession.SysopLastName = "Sysop";
  if (fuzzing::Refusable([&] { bbs::ReadDropFile(doorType, "drop"); })) {
    const session::DoorSessionRecord& caller = session::DoorSession;
    if (caller.UserName.empty() || caller.UserName.size() > 25 || caller.UserLocation.size() > 25 ||
        caller.ConnectSpeed.size() > 25)
      std::abort();
  }
  return 0;
}
