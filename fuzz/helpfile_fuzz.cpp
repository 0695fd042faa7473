// The help file shown a page at a time: the first input byte sets the heap the line index may
// take (none of it for 0: the whole default heap), the second how many pages the caller asks
// for, the rest is the file. Any file is shown, in part when its index does not fit, and the
// heap is whole again afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bbs/textdisplay.h"
#include "fuzz/fuzzing.h"
#include "platform/heap.h"
#include "platform/testing.h"
#include "tests/support/caller.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzzing::InScratchDirectory scratch("helpfile");
  fuzzing::Input in{data, size};
  const uint8_t heap = in.Byte();
  const uint8_t pages = in.Byte();
  fuzzing::WriteFile("lexicade.hlp", in.Rest());

  platform::testing::Reset();
  support::LocalCaller("Ann Lee");
  if (heap != 0) platform::HeapReset(256 + heap * 32u);
  const uint32_t free = platform::MaxAvail();
  platform::testing::QueueKeys(std::string(pages, 'Y') + "Nx");
  if (fuzzing::Refusable([] { bbs::ShowTextFilePaged(0, true, "lexicade.hlp"); }) &&
      platform::MaxAvail() != free)
    std::abort();
  platform::testing::TakeConsoleOutput();
  return 0;
}
