// moving_platform.cpp: the back-and-forth platform.
#include "game/character/moving_platform.h"

#include <cmath>

namespace morkel {

// Computes the position directly from the time since Start rather than adding up steps, so no
// error accumulates.
MORKEL_REGISTER_COMPONENT(MovingPlatform);

void MovingPlatform::VisitFields(FieldVisitor& v) {
  v.Field("Travel", Travel);
  v.Field("Period", Period);
}

void MovingPlatform::Start() {
  start_ = GetTransform().Position();
  startTime_ = Time::Now();
}

Vec3 MovingPlatform::PositionAt(double seconds) const {
  // Written as a negated test so that a NaN period is caught along with zero and negatives.
  if (!(Period > 0)) return start_;
  double phase = 2 * static_cast<double>(kPi) * seconds / Period;
  // With Period 8, 2 seconds give half of Travel, 4 seconds all of it and 8 seconds none.
  return start_ + Travel * static_cast<float>((1 - std::cos(phase)) / 2);
}

void MovingPlatform::FixedUpdate() { GetTransform().SetPosition(PositionAt(Time::Now() - startTime_)); }

}  // namespace morkel
