// The test clock as one running count, for measuring how long the door has waited.
#pragma once
#include <cstdint>

namespace platform::testing {

uint64_t ElapsedMilliseconds();  // simulated time since Reset (or the start)

}  // namespace platform::testing
