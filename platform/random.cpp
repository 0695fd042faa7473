// The random generator: a 32-bit linear congruential sequence, seeded from the system's random
// source or, for replaying a game, from LEXIDOOR_SEED on the first Randomize only, so that
// later calls go on with the same sequence and each turn still draws differently. The time of
// day would let a player who knows when a draw happens replay it.
#include "platform/random.h"

#include <cstdlib>
#include <string>

#include "platform/dos.h"

namespace platform {
namespace {
uint32_t seed = 0;
bool seedFixed = false;

bool EnvironmentSeed(uint32_t& value) {
  const char* text = std::getenv("LEXIDOOR_SEED");
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  unsigned long long n = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0') return false;
  value = static_cast<uint32_t>(n);
  return true;
}
}  // namespace

void SetSeed(uint32_t value, bool fixed) {
  seed = value;
  if (fixed) seedFixed = true;
}

void ResetRandom() {
  seed = 0;
  seedFixed = false;
}

void Randomize() {
  if (seedFixed) return;
  uint32_t value = 0;
  if (EnvironmentSeed(value)) {
    seed = value;
    seedFixed = true;
    return;
  }
  seed = SystemRandomSeed();
}

int Random(int range) {
  if (range <= 0) return 0;
  seed = seed * 134775813u + 1u;
  return static_cast<int>((static_cast<uint64_t>(seed) * static_cast<uint32_t>(range)) >> 32);
}

}  // namespace platform
