// moving_platform.h: a platform that travels back and forth between its start and start + Travel,
// easing in and out at the ends, one round trip every Period seconds. It moves in the physics steps (as
// a kinematic body when it has one), so characters standing on it ride along.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class MovingPlatform : public Component {
  MORKEL_COMPONENT(MovingPlatform, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;        // takes the start position
  void FixedUpdate() override;  // places the platform for the fixed time

  // Where the platform is `seconds` after it started: start + Travel x (1 - cos(2 pi seconds / Period)) / 2.
  // A Period that is not positive keeps it at the start.
  Vec3 PositionAt(double seconds) const;

  Vec3 Travel{0, 0, 4};
  float Period = 8;

 private:
  Vec3 start_{0, 0, 0};
  double startTime_ = 0;
};

}  // namespace morkel
