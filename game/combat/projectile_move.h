// projectile_move.h: a purely visual tracer: it flies straight along its forward axis at Speed for two
// seconds and is gone. It has no collision and does no damage.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class ProjectileMove : public Component {
  MORKEL_COMPONENT(ProjectileMove, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;        // the removal, kLifeTime seconds later
  void FixedUpdate() override;  // Speed x the physics step along the forward axis

  float Speed = 100;  // units per second

  static constexpr double kLifeTime = 2;
};

}  // namespace morkel
