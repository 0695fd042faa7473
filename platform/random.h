// The random generator's seed, for the builds: the test build sets it directly.
#pragma once
#include <cstdint>

namespace platform {

// With fixed set, later Randomize calls keep the sequence going, as LEXIDOOR_SEED does.
void SetSeed(uint32_t seed, bool fixed);
void ResetRandom();  // back to the unseeded state of a fresh process

// A seed nobody can foresee, from the system's random source: each build gives its own (the
// Linux build asks the kernel, the test build hands out a value a test sets).
uint32_t SystemRandomSeed();

}  // namespace platform
