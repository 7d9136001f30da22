// anti_roll.cpp: the anti-roll bar's push, every physics step.
#include "game/vehicles/anti_roll.h"

#include "runtime/physics/physics.h"
#include "runtime/physics/wheel_collider.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(AntiRoll);

void AntiRoll::VisitFields(FieldVisitor& v) {
  v.Field("WheelL", WheelL);
  v.Field("WheelR", WheelR);
  v.Field("antiRoll", antiRoll);
}

float AntiRoll::Travel(const WheelCollider& wheel) {
  WheelHit hit;
  if (!wheel.GetGroundHit(hit) || wheel.SuspensionDistance() <= 0) return 1;
  Vec3 local = wheel.GetTransform().InverseTransformPoint(hit.point) - wheel.Center();
  return (-local.y - wheel.Radius()) / wheel.SuspensionDistance();
}

void AntiRoll::FixedUpdate() {
  WheelCollider* left = WheelL.Get();
  WheelCollider* right = WheelR.Get();
  Rigidbody* body = GetComponent<Rigidbody>();
  if (!left || !right || !body || body->IsSleeping()) return;
  // A spring without travel cannot be compared: no force rather than a division by zero.
  if (left->SuspensionDistance() <= 0 || right->SuspensionDistance() <= 0) return;
  float force = (Travel(*left) - Travel(*right)) * antiRoll;
  if (left->IsGrounded())
    body->AddSupportAtPosition(left->GetTransform().Up() * -force, left->GetTransform().Position());
  if (right->IsGrounded())
    body->AddSupportAtPosition(right->GetTransform().Up() * force, right->GetTransform().Position());
}

}  // namespace morkel
