// shot_random.h: the generator that spreads a shot's rays. Every machine traces a shot itself from the
// same arguments, so this generator must give the same numbers for the same seed on every machine and
// in every build: it is a fixed 32-bit xorshift with integer arithmetic only.
#pragma once

#include <cstdint>

namespace morkel {

class ShotRandom {
 public:
  explicit ShotRandom(uint8_t seed);
  // An integer in [a, b), b excluded; a when a >= b.
  int Next(int a, int b);

 private:
  uint32_t state_;
};

}  // namespace morkel
