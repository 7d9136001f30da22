// wheel_alignment.cpp: the visible wheel's place, turn and spin, and its skid marks.
#include "game/vehicles/wheel_alignment.h"

#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/physics/wheel_collider.h"

#include <cmath>

namespace morkel {

MORKEL_REGISTER_COMPONENT(WheelAlignment);

namespace {
constexpr float kRpmToDegreesPerSecond = 6;
constexpr float kMarkLift = 0.02f;  // above the ground, so the mark is not hidden in it
}  // namespace

void WheelAlignment::VisitFields(FieldVisitor& v) {
  v.Field("CorrespondingCollider", CorrespondingCollider);
  v.Field("SlipPrefab", SlipPrefab);
  v.Field("RotationValue", RotationValue);
}

void WheelAlignment::Update() {
  WheelCollider* wheel = CorrespondingCollider.Get();
  if (!wheel) return;
  // A parked car asleep: its wheels are where they were, not turning.
  if (Rigidbody* body = wheel->AttachedRigidbody(); body && body->IsSleeping()) return;
  Transform& transform = GetTransform();
  const Transform& axle = wheel->GetTransform();
  transform.SetPosition(wheel->WheelPosition());
  transform.SetRotation(axle.Rotation() * Euler(Vec3(RotationValue, wheel->SteerAngle(), 0)));
  RotationValue = std::fmod(RotationValue + wheel->Rpm() * kRpmToDegreesPerSecond * static_cast<float>(Time::DeltaTime()), 360.0f);

  WheelHit hit;
  GameObject* mark = SlipPrefab.Get();
  if (!mark || !wheel->GetGroundHit(hit) || std::abs(hit.sidewaysSlip) <= kSkidSlip) return;
  if (*marked_ && Magnitude(hit.point - *lastMark_) < kSkidSpacing) return;
  GameObject& laid = Instantiate(*mark, hit.point + hit.normal * kMarkLift, Identity());
  Destroy(&laid, kSkidLife);
  *lastMark_ = hit.point;
  *marked_ = true;
}

}  // namespace morkel
