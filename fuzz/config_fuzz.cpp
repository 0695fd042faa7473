// The configuration file: any bytes are read as its twelve lines or stop the door; what is
// taken keeps each value within its width, the idle time-out within 1 to 30 minutes, and the
// drop file's layout one the door can read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzzing.h"
#include "platform/testing.h"
#include "session/config.h"
#include "session/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzzing::InScratchDirectory scratch("config");
  fuzzing::WriteFile("Lexicade.Cfg", data, size);

  platform::testing::Reset();
  session::DoorSession = {};
  session::DoorConfig = {};
  char doorType = '0';
  if (fuzzing::Refusable([&] { session::ReadConfig("LOCAL", doorType); })) {
    const session::DoorConfigRecord& c = session::DoorConfig;
    const bool fits = c.ComPortName.size() <= 25 && c.BulletinTitle.size() <= 25 &&
                      c.DropFileLine.size() <= 79 && c.DictionaryPath.size() <= 79 &&
                      c.AnsiBulletinPath.size() <= 79 && c.AsciiBulletinPath.size() <= 79 &&
                      c.LockedSpeed.size() <= 25 && session::DoorSession.SysopFirstName.size() <= 25 &&
                      session::DoorSession.SysopLastName.size() <= 25;
    if (!fits || c.IdleTimeout < 60 || c.IdleTimeout > 1800 || doorType < '1' || doorType > '9' ||
        c.DoorType != doorType || session::DoorSession.ComPort < 1 || session::DoorSession.ComPort > 4)
      std::abort();
  }
  return 0;
}
