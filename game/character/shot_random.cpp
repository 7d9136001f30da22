// shot_random.cpp: the shot spread's generator.
#include "game/character/shot_random.h"

namespace morkel {

// The seed is spread over the state by a fixed odd multiplier, so that neighbouring seeds start far
// apart and no seed (0 included) gives the all-zero state that xorshift never leaves.
ShotRandom::ShotRandom(uint8_t seed) : state_((static_cast<uint32_t>(seed) + 1u) * 0x9E3779B1u) {
  for (int warm = 0; warm < 4; ++warm) Next(0, 1);
}

int ShotRandom::Next(int a, int b) {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  if (a >= b) return a;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
  return static_cast<int>(a + static_cast<int64_t>(state_ % span));
}

}  // namespace morkel
