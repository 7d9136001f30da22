// projectile_move.cpp: the tracer's straight flight.
#include "game/combat/projectile_move.h"

namespace morkel {

// Schedules its object's removal at start, then moves it by Speed times the fixed step: at 100
// units per second, a 0.02 s step covers 2 units.
MORKEL_REGISTER_COMPONENT(ProjectileMove);

void ProjectileMove::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Speed", Speed);
}

void ProjectileMove::Start() { Destroy(&GetGameObject(), kLifeTime); }

void ProjectileMove::FixedUpdate() {
  Transform& transform = GetTransform();
  transform.SetPosition(transform.Position() + transform.Forward() * (Speed * static_cast<float>(Time::FixedDeltaTime())));
}

}  // namespace morkel
