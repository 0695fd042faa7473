// The caller's screen as the door models it, fed with any bytes (a sysop's screen files reach
// it as they stand): the first input byte splits the rest into what the caller's screen shows
// and an update composed on top of it. The cursor stays on the screen, and the difference the
// door sends in place of a composed update turns the first screen into the second, cell for
// cell as a terminal shows them, with the cursor and the pen where the update leaves them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzzing.h"
#include "session/screenmodel.h"

namespace {

using session::ScreenCell;
using session::ScreenModel;

bool LookAlike(const ScreenCell& a, const ScreenCell& b) {
  if (a == b) return true;
  const uint8_t seen = session::AttrUnderline | session::AttrStrike | session::AttrReverse;
  return a.Character == ' ' && b.Character == ' ' && a.Attributes.Background == b.Attributes.Background &&
         !((a.Attributes.Flags | b.Attributes.Flags) & seen);
}

bool Alike(const ScreenModel& a, const ScreenModel& b) {
  for (int r = 0; r < session::ScreenRows; ++r)
    for (int c = 0; c < session::ScreenColumns; ++c)
      if (!LookAlike(a.Cells[r][c], b.Cells[r][c])) return false;
  return a.Row == b.Row && a.Column == b.Column && a.Pen == b.Pen;
}

bool OnScreen(const ScreenModel& s) {
  return s.Row >= 1 && s.Row <= session::ScreenRows && s.Column >= 1 &&
         s.Column <= session::ScreenColumns + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzzing::Input in{data, size};
  const std::size_t split = in.Byte();
  const std::string bytes = in.Rest();
  const std::size_t at = bytes.empty() ? 0 : split * bytes.size() / 256;

  ScreenModel shown;
  session::FeedScreen(shown, "\x1b[2J" + bytes.substr(0, at));
  ScreenModel updated = shown;
  session::FeedScreen(updated, bytes.substr(at));
  if (!OnScreen(shown) || !OnScreen(updated)) std::abort();

  ScreenModel result = shown;
  session::FeedScreen(result, session::ScreenDifference(shown, updated));
  if (!Alike(result, updated)) std::abort();
  return 0;
}
