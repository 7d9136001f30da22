// character_controller.cpp: the controller component: its capsule settings and the entry points of its
// moves (the collide-and-slide itself is in character_mover.cpp).
#include "runtime/physics/world_internal.h"

#include "runtime/core/game_object.h"
#include "runtime/core/lifecycle.h"
#include "runtime/core/registry.h"

#include <algorithm>
#include <cmath>

namespace morkel {

using namespace physics_detail;

// Checks what a controller is asked to do, hands the sweeping to the physics world and turns the
// result into the state that scripts read. Move passes the offset to MoveController, which shifts
// the transform, then derives velocity, flags and grounding before it reports touches. SimpleMove
// builds its offset from the grounding the previous move left, so it relies on being called step
// after step. The setters refuse bad values and leave the old ones in place.
MORKEL_REGISTER_COMPONENT(CharacterController);

namespace {
bool Positive(float value) { return std::isfinite(value) && value > 0; }
bool NotNegative(float value) { return std::isfinite(value) && value >= 0; }
}  // namespace

CollisionFlags CharacterController::Move(Vec3 offset) {
  Runtime* runtime = GetGameObject().GetRuntime();
  PhysicsWorldImpl* world = PhysicsWorldImpl::Find(*this);
  if (!runtime || !world || !PhysicsWorldImpl::NodeOf(*this)) {
    std::string line = "CharacterController.Move called on the inactive controller of '" + Name() + "'";
    if (runtime)
      runtime->GetLog().Warning(line);
    else
      LogWarning(line);
    return CollisionFlags::None;
  }
  if (!IsFinite(offset)) {
    Refuse("move offset");
    return CollisionFlags::None;
  }
  // A move this short leaves velocity, flags and grounding as the previous move set them.
  if (Magnitude(offset) < minMoveDistance_) return CollisionFlags::None;

  // MoveController writes the new position into the transform, so the start must be read first.
  Vec3 before = GetTransform().Position();
  std::vector<ControllerColliderHit> touches;
  CollisionFlags flags = world->MoveController(*this, offset, touches);
  const Clock& clock = runtime->GetClock();
  double step = clock.inFixedStep ? clock.fixedDeltaTime : clock.deltaTime;
  // Uses the distance really covered: 0.1 units in a 0.02 s step gives 5 units per second. A zero
  // step gives zero velocity rather than a division by zero.
  velocity_ = step > 0 ? (GetTransform().Position() - before) / static_cast<float>(step) : Vec3(0);
  collisionFlags_ = flags;
  isGrounded_ = HasFlag(flags, CollisionFlags::Below);

  // Each touch goes to every component of this object, while this controller and the touched collider live.
  Ref<CharacterController> self(this);
  Lifecycle& lifecycle = runtime->GetLifecycle();
  for (const ControllerColliderHit& touch : touches) {
    if (!touch.collider) continue;
    std::vector<Ref<Component>> receivers;
    for (Component* component : GetGameObject().GetComponents<Component>()) receivers.emplace_back(component);
    for (const Ref<Component>& receiver : receivers) {
      // A handler may destroy this controller or deactivate its object. self is tested first
      // because GetGameObject() needs a living controller.
      if (!self || !GetGameObject().ActiveInHierarchy()) return flags;
      Component* component = receiver.Get();
      if (!component || !touch.collider) continue;
      lifecycle.Call(*component, "OnControllerColliderHit", [&] { component->OnControllerColliderHit(touch); });
    }
  }
  return flags;
}

bool CharacterController::SimpleMove(Vec3 speed) {
  Runtime* runtime = GetGameObject().GetRuntime();
  PhysicsWorldImpl* world = PhysicsWorldImpl::Find(*this);
  if (!runtime || !world) return false;
  const Clock& clock = runtime->GetClock();
  auto step = static_cast<float>(clock.inFixedStep ? clock.fixedDeltaTime : clock.deltaTime);
  float gravity = world->Gravity().y;
  // On the ground the speed restarts at one step of gravity instead of zero, which keeps pressing
  // the capsule down so that the next move touches Below again. With gravity -9.81 and a 0.02 s
  // step it is -0.1962 on the ground, then -0.3924 after one step in the air.
  fallSpeed_ = isGrounded_ ? gravity * step : fallSpeed_ + gravity * step;
  Move(Vec3(speed.x * step, fallSpeed_ * step, speed.z * step));
  return isGrounded_;
}

void CharacterController::SetHeight(float height) {
  if (!Positive(height)) return Refuse("height");
  // An unchanged height skips ShapeChanged.
  if (height == height_) return;
  height_ = height;
  ShapeChanged();
}

void CharacterController::SetRadius(float radius) {
  if (!Positive(radius)) return Refuse("radius");
  if (radius == radius_) return;
  radius_ = radius;
  ShapeChanged();
}

void CharacterController::SetSlopeLimit(float degrees) {
  if (!std::isfinite(degrees)) return Refuse("slope limit");
  // ShapeChanged is not needed, since each move reads the limit afresh and Repeats compares it
  // before reusing a remembered result.
  slopeLimit_ = std::clamp(degrees, 0.0f, 180.0f);
}

void CharacterController::SetStepOffset(float offset) {
  if (!NotNegative(offset)) return Refuse("step offset");
  stepOffset_ = offset;
}

void CharacterController::SetSkinWidth(float width) {
  if (!NotNegative(width)) return Refuse("skin width");
  skinWidth_ = width;
}

void CharacterController::SetMinMoveDistance(float distance) {
  if (!NotNegative(distance)) return Refuse("minimum move distance");
  minMoveDistance_ = distance;
}

Vec3 CharacterController::WorldCenter() const { return GetTransform().TransformPoint(Center()); }

float CharacterController::WorldRadius() const {
  Vec3 scale = GetTransform().LossyScale();
  // The larger horizontal scale wins, so the capsule stays round: radius 0.5 under scale (2, 1,
  // -3) gives 1.5.
  return radius_ * std::max(std::abs(scale.x), std::abs(scale.z));
}

float CharacterController::WorldHeight() const { return height_ * std::abs(GetTransform().LossyScale().y); }

void CharacterController::VisitFields(FieldVisitor& visitor) {
  Base::VisitFields(visitor);
  visitor.Field("height", height_);
  visitor.Field("radius", radius_);
  visitor.Field("slopeLimit", slopeLimit_);
  visitor.Field("stepOffset", stepOffset_);
  visitor.Field("skinWidth", skinWidth_);
  visitor.Field("minMoveDistance", minMoveDistance_);
}

}  // namespace morkel
