// random.h: the engine's random generator, one per runtime, seedable (so that a test or a replay can
// repeat a run). Not for anything that must match across machines: such code carries its own generator.
#pragma once

#include "runtime/math/math.h"

#include <cstdint>
#include <random>

namespace morkel {

class Random {
 public:
  explicit Random(uint32_t seed = 1) : engine_(seed) {}
  void Seed(uint32_t seed) { engine_.seed(seed); }

  // An integer in [a, b); a when a == b; (b, a] when b < a.
  int Range(int a, int b);
  // A float in [a, b], both ends included.
  float Range(float a, float b);
  float Value();  // [0, 1]
  Vec3 InsideUnitSphere();
  Vec3 OnUnitSphere();
  Vec2 InsideUnitCircle();
  Quat RotationUniform();
  uint32_t Bits() { return static_cast<uint32_t>(engine_()); }

  // The generator of the current runtime.
  static Random& Current();

 private:
  std::mt19937 engine_;
};

}  // namespace morkel
