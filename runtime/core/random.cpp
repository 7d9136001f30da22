// random.cpp: the engine's random generator.
#include "runtime/core/random.h"

#include "runtime/core/runtime.h"

#include <cmath>

namespace morkel {

// Turns the raw 32-bit output of one engine into integers, floats, points and rotations. Every
// result draws from that engine's state, so a sequence repeats only if the same calls come in the
// same order. The point functions reject and redraw, so they use a varying number of draws.
int Random::Range(int a, int b) {
  if (a == b) return a;
  // Worked in 64 bits so that extreme bounds cannot overflow. Range(5, 2) gives low 3 and span 3,
  // hence 3, 4 or 5.
  int64_t low = a < b ? a : static_cast<int64_t>(b) + 1;
  int64_t span = a < b ? static_cast<int64_t>(b) - a : static_cast<int64_t>(a) - b;
  uint64_t draw = (static_cast<uint64_t>(engine_()) << 32 | engine_()) % static_cast<uint64_t>(span);
  return static_cast<int>(low + static_cast<int64_t>(draw));
}

float Random::Value() {
  // 24 random bits over 2^24 - 1 steps: both 0 and 1 can come out.
  return static_cast<float>(engine_() >> 8) / 16777215.0f;
}

float Random::Range(float a, float b) { return a + (b - a) * Value(); }

Vec3 Random::InsideUnitSphere() {
  for (;;) {
    Vec3 point(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (SqrMagnitude(point) <= 1) return point;
  }
}

Vec3 Random::OnUnitSphere() {
  for (;;) {
    Vec3 point = InsideUnitSphere();
    // Points almost at the centre are redrawn, since normalizing them would divide by a length
    // near zero.
    if (SqrMagnitude(point) > 1e-6f) return Normalized(point);
  }
}

Vec2 Random::InsideUnitCircle() {
  for (;;) {
    Vec2 point(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (point.x * point.x + point.y * point.y <= 1) return point;
  }
}

Quat Random::RotationUniform() {
  float u1 = Value(), u2 = Value() * 2 * kPi, u3 = Value() * 2 * kPi;
  // The squares of a and b sum to 1, so the quaternion already has unit length up to rounding.
  float a = std::sqrt(1 - u1), b = std::sqrt(u1);
  return Normalized(Quat(a * std::cos(u2), a * std::sin(u2), b * std::sin(u3), b * std::cos(u3)));
}

Random& Random::Current() { return Runtime::Current().GetRandom(); }

}  // namespace morkel
