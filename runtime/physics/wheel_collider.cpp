// wheel_collider.cpp: the wheel's step: finding the ground, the suspension spring, the tyre's grip
// along and across, the motor and the brake, and the wheel's spin.
#include "runtime/physics/wheel_collider.h"

#include "runtime/core/game_object.h"
#include "runtime/core/registry.h"
#include "runtime/core/time.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics_world.h"
#include "runtime/physics/rigidbody.h"

#include <algorithm>
#include <cmath>

namespace morkel {

MORKEL_REGISTER_COMPONENT(WheelCollider);

namespace {

constexpr float kRollingResistance = 0.015f;  // share of the load that slows a free-rolling wheel
constexpr float kAirSpinDecay = 0.5f;         // per second, of a wheel spinning in the air
constexpr float kRadiansToRpm = 60.0f / (2.0f * kPi);

float SafeDelta() {
  auto dt = static_cast<float>(Time::DeltaTime());
  return dt > 0 ? dt : 0.02f;
}

}  // namespace

void WheelCollider::VisitFields(FieldVisitor& visitor) {
  visitor.Field("radius", radius_);
  visitor.Field("suspensionDistance", suspensionDistance_);
  visitor.Field("center", center_);
  visitor.Field("suspensionSpring", suspensionSpring);
  visitor.Field("suspensionDamper", suspensionDamper);
  visitor.Field("forwardGrip", forwardGrip);
  visitor.Field("sidewaysGrip", sidewaysGrip);
  visitor.Field("wheelMass", wheelMass);
}

bool WheelCollider::Refused(const char* what, float value, bool mayBeZero) const {
  if (std::isfinite(value) && (mayBeZero ? value >= 0 : value > 0)) return false;
  std::string line = std::string("WheelCollider on '") + Name() + "': refused a bad " + what;
  if (Runtime* runtime = GetGameObject().GetRuntime())
    runtime->GetLog().Warning(line);
  else
    LogWarning(line);
  return true;
}

void WheelCollider::SetSteerAngle(float degrees) {
  if (std::isfinite(degrees)) steerAngle_ = degrees;
  else Refused("steer angle", degrees, false);
}

void WheelCollider::SetMotorTorque(float torque) {
  if (std::isfinite(torque)) motorTorque_ = torque;
  else Refused("motor torque", torque, false);
}

void WheelCollider::SetBrakeTorque(float torque) {
  if (!Refused("brake torque", torque, true)) brakeTorque_ = torque;
}

void WheelCollider::SetRadius(float radius) {
  if (!Refused("radius", radius, false)) radius_ = radius;
}

void WheelCollider::SetSuspensionDistance(float distance) {
  if (!Refused("suspension distance", distance, true)) suspensionDistance_ = distance;
}

void WheelCollider::SetCenter(Vec3 center) {
  if (std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(center.z)) center_ = center;
  else Refused("center", NAN, false);
}

Rigidbody* WheelCollider::AttachedRigidbody() const {
  // Asked several times a step by the car's parts: the body found last stays while the wheel is under it.
  if (Rigidbody* known = body_->Get(); known && GetTransform().IsChildOf(known->GetTransform())) return known;
  Rigidbody* found = GetComponentInParent<Rigidbody>();
  *body_ = found;
  return found;
}

Vec3 WheelCollider::WorldCenter() const { return GetTransform().TransformPoint(center_); }

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  if (!*grounded_) return false;
  hit = *hit_;
  return true;
}

Vec3 WheelCollider::WheelPosition() const {
  Vec3 down = -GetTransform().Up();
  if (*grounded_) return hit_->point - down * radius_;
  return WorldCenter() + down * suspensionDistance_;
}

void WheelCollider::OnDisable() {
  *grounded_ = false;
  *rpm_ = 0;
  *hasLastCenter_ = false;
}

void WheelCollider::FixedUpdate() {
  float dt = SafeDelta();
  Transform& transform = GetTransform();
  Rigidbody* body = AttachedRigidbody();
  // A parked car asleep stays where it is until something hits it or its motor turns: no ray, no force.
  if (body && !body->IsKinematic() && body->IsSleeping()) {
    if (motorTorque_ == 0) {
      *rpm_ = 0;
      return;
    }
    body->WakeUp();
  }
  Vec3 up = transform.Up();
  Vec3 origin = WorldCenter();
  float radius = radius_ > 0 ? radius_ : 0.01f;
  float travel = std::max(0.0f, suspensionDistance_);
  float reach = travel + radius;

  // The nearest ground that is not the car itself nor a character.
  const Transform* own = body ? &body->GetTransform() : &transform;
  RaycastHit ground;
  bool found = false;
  for (const RaycastHit& candidate : Physics::RaycastAll(origin, -up, reach, kDefaultQueryMask, QueryTriggerInteraction::Ignore)) {
    Collider* collider = candidate.collider.Get();
    if (!collider || collider->Kind() == ColliderKind::Controller) continue;
    if (collider->GetTransform().IsChildOf(*own)) continue;
    if (found && candidate.distance >= ground.distance) continue;
    ground = candidate;
    found = true;
  }

  Vec3 patchVelocity{0, 0, 0};
  bool kinematic = !body || body->IsKinematic();
  if (kinematic) {
    if (*hasLastCenter_) patchVelocity = (origin - *lastCenter_) / dt;
  } else {
    patchVelocity = body->GetPointVelocity(found ? ground.point : origin);
  }
  *lastCenter_ = origin;
  *hasLastCenter_ = true;

  Quat steer = AngleAxis(steerAngle_, up);
  Vec3 rolling = steer * transform.Forward();
  *grounded_ = found;
  if (!found) {
    // In the air the motor spins the wheel against its own inertia; the brake and the air slow it.
    float omega = *rpm_ / kRadiansToRpm;
    float inertia = 0.5f * std::max(wheelMass, 0.1f) * radius * radius;
    omega += motorTorque_ / inertia * dt;
    float braking = brakeTorque_ / inertia * dt;
    omega = std::abs(omega) <= braking ? 0 : omega - std::copysign(braking, omega);
    omega *= 1 - kAirSpinDecay * dt;
    *rpm_ = omega * kRadiansToRpm;
    return;
  }

  Vec3 normal = ground.normal;
  Vec3 forward = rolling - normal * Dot(rolling, normal);
  forward = Magnitude(forward) > 1e-4f ? Normalized(forward) : transform.Forward();
  Vec3 right = Cross(normal, forward);
  float along = Dot(patchVelocity, forward);
  float across = Dot(patchVelocity, right);
  Vec3 planar = patchVelocity - normal * Dot(patchVelocity, normal);

  WheelHit& hit = *hit_;
  hit.point = ground.point;
  hit.normal = normal;
  hit.collider = ground.collider;
  hit.sidewaysSlip = Magnitude(planar) < kSlipSpeed ? 0 : std::atan2(across, std::abs(along)) * kRad2Deg;
  *rpm_ = along / radius * kRadiansToRpm;

  float compression = std::clamp(reach - ground.distance, 0.0f, reach);
  float spring = suspensionSpring * compression - suspensionDamper * Dot(patchVelocity, up);
  hit.force = std::max(0.0f, spring);
  if (kinematic || hit.force <= 0) return;

  // The wheel's share of the body: what its brake and its grip may stop in one step.
  if (*wheelsOnBody_ == 0)
    *wheelsOnBody_ = std::max(1, static_cast<int>(body->GetGameObject().GetComponentsInChildren<WheelCollider>().size()));
  float share = body->Mass() / static_cast<float>(*wheelsOnBody_);
  float stopAlong = std::abs(along) * share / dt;
  float stopAcross = std::abs(across) * share / dt;

  float load = hit.force;
  float longitudinal = motorTorque_ / radius;
  float resist = std::min(brakeTorque_ / radius + kRollingResistance * load, stopAlong);
  longitudinal -= std::copysign(resist, along);
  float forwardLimit = std::max(forwardGrip, 0.0f) * load;
  longitudinal = std::clamp(longitudinal, -forwardLimit, forwardLimit);
  float sideways = -std::max(sidewaysGrip, 0.0f) * load * std::clamp(across / kFullGripSlide, -1.0f, 1.0f);
  sideways = std::clamp(sideways, -stopAcross, stopAcross);
  float total = std::sqrt(longitudinal * longitudinal + sideways * sideways);
  float limit = std::max(forwardGrip, sidewaysGrip) * load;
  if (total > limit && total > 0) {
    longitudinal *= limit / total;
    sideways *= limit / total;
  }

  // The spring and the grip only hold a car at rest: they let it fall asleep; the motor wakes it (above).
  body->AddSupportAtPosition(up * hit.force + forward * longitudinal + right * sideways, hit.point);
}

}  // namespace morkel
