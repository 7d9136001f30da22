// rigidbody.cpp: the rigid body component: its settings, velocities, forces in the four modes, moves and
// sleep, applied to its Bullet body.
#include "runtime/physics/world_internal.h"

#include "runtime/core/game_object.h"
#include "runtime/core/registry.h"

#include <cmath>

namespace morkel {

using namespace physics_detail;

// Keeps a rigid body's settings in its own fields and passes commands to a Bullet body that the
// physics world holds in a node while the component is enabled. Setters store their values and,
// for most settings, notify the world if there is one. Forces and velocities go to the Bullet body
// through ReadyBody, which first lets the world take in pending changes; they do nothing without a
// body or on a kinematic one. Position and rotation moves are only left on the node as targets.
MORKEL_REGISTER_COMPONENT(Rigidbody);

namespace {

// The body with its mass and shape up to date, or nullptr while the component is not in the world.
btRigidBody* ReadyBody(const Rigidbody& rigidbody) {
  BodyNode* node = PhysicsWorldImpl::NodeOf(rigidbody);
  if (!node) return nullptr;
  // A changed mass waits in the world until a sync; without one here, an impulse given right after
  // SetMass could act on the old mass. The node is looked up again afterwards rather than kept
  // across the sync.
  if (node->pending || node->massDirty)
    if (PhysicsWorldImpl* world = PhysicsWorldImpl::Find(rigidbody)) world->Sync();
  node = PhysicsWorldImpl::NodeOf(rigidbody);
  return node ? node->body.get() : nullptr;
}

// World inertia times `v`: the torque that gives angular acceleration `v`.
btVector3 InertiaTimes(const btRigidBody& body, const btVector3& v) {
  const btMatrix3x3& basis = body.getWorldTransform().getBasis();
  btVector3 local = basis.transpose() * v;
  const btVector3& inverse = body.getInvInertiaDiagLocal();
  // Bullet stores inverse inertia, so an inverse of 0.5 and a v of 3 give 6. An inverse of 0 is an
  // axis that cannot be turned and gets no torque instead of a division by zero.
  for (int i = 0; i < 3; ++i) local[i] = inverse[i] > 0 ? local[i] / inverse[i] : 0;
  return basis * local;
}

}  // namespace

Rigidbody::~Rigidbody() {
  if (*node_)
    if (PhysicsWorldImpl* world = PhysicsWorldImpl::Find(*this)) world->Remove(*this);
}

void Rigidbody::OnEnable() {
  if (PhysicsWorldImpl* world = PhysicsWorldImpl::Of(*this)) world->Add(*this);
}

void Rigidbody::OnDisable() {
  if (PhysicsWorldImpl* world = PhysicsWorldImpl::Find(*this)) world->Remove(*this);
}

void Rigidbody::Refuse(const char* what) const {
  std::string line = "Rigidbody on '" + Name() + "': refused a bad " + what;
  if (Runtime* runtime = GetGameObject().GetRuntime())
    runtime->GetLog().Warning(line);
  else
    LogWarning(line);
}

bool Rigidbody::Refused(const char* what, Vec3 value) const {
  if (IsFinite(value)) return false;
  Refuse(what);
  return true;
}

namespace {
void Changed(Rigidbody& rigidbody) {
  if (PhysicsWorldImpl* world = PhysicsWorldImpl::Find(rigidbody)) world->BodyChanged(rigidbody);
}
void DragChanged(Rigidbody& rigidbody) {
  if (PhysicsWorldImpl* world = PhysicsWorldImpl::Find(rigidbody)) world->DragChanged(rigidbody);
}
}  // namespace

void Rigidbody::SetMass(float mass) {
  if (!std::isfinite(mass) || mass <= 0) {
    Refuse("mass");
    return;
  }
  if (mass == mass_) return;
  mass_ = mass;
  Changed(*this);
}

void Rigidbody::SetDrag(float drag) {
  if (!std::isfinite(drag) || drag < 0) {
    Refuse("drag");
    return;
  }
  if (drag == drag_) return;
  drag_ = drag;
  DragChanged(*this);
}

void Rigidbody::SetAngularDrag(float drag) {
  if (!std::isfinite(drag) || drag < 0) {
    Refuse("angular drag");
    return;
  }
  if (drag == angularDrag_) return;
  angularDrag_ = drag;
  DragChanged(*this);
}

void Rigidbody::SetUseGravity(bool use) {
  if (use == useGravity_) return;
  useGravity_ = use;
  Changed(*this);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (kinematic == isKinematic_) return;
  isKinematic_ = kinematic;
  Changed(*this);
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
  if (constraints == constraints_) return;
  constraints_ = constraints;
  Changed(*this);
}

void Rigidbody::SetFreezeRotation(bool freeze) {
  auto rotation = static_cast<uint32_t>(RigidbodyConstraints::FreezeRotation);
  auto flags = static_cast<uint32_t>(constraints_);
  // Unfreezing clears each bit FreezeRotation holds, whichever call set it, and keeps the other
  // constraints.
  SetConstraints(static_cast<RigidbodyConstraints>(freeze ? flags | rotation : flags & ~rotation));
}

void Rigidbody::SetMaxAngularVelocity(float radiansPerSecond) {
  if (!std::isfinite(radiansPerSecond) || radiansPerSecond < 0) {
    Refuse("maximum angular velocity");
    return;
  }
  // Only stored: unlike mass or drag it sends no notice to the world, and SetAngularVelocity does
  // not clamp to it.
  maxAngularVelocity_ = radiansPerSecond;
}

Vec3 Rigidbody::Velocity() const {
  const BodyNode* node = PhysicsWorldImpl::NodeOf(*this);
  return node ? ToVec3(node->body->getLinearVelocity()) : Vec3(0);
}

void Rigidbody::SetVelocity(Vec3 velocity) {
  if (Refused("velocity", velocity)) return;
  btRigidBody* body = ReadyBody(*this);
  if (!body || isKinematic_) return;
  // The factor is 0 on a locked axis: (1, 0, 1) turns (2, 5, 3) into (2, 0, 3). Setting a velocity
  // does not wake a sleeping body, hence the activate.
  body->setLinearVelocity(ToBt(velocity) * body->getLinearFactor());
  body->activate(true);
}

Vec3 Rigidbody::AngularVelocity() const {
  const BodyNode* node = PhysicsWorldImpl::NodeOf(*this);
  return node ? ToVec3(node->body->getAngularVelocity()) : Vec3(0);
}

void Rigidbody::SetAngularVelocity(Vec3 velocity) {
  if (Refused("angular velocity", velocity)) return;
  btRigidBody* body = ReadyBody(*this);
  if (!body || isKinematic_) return;
  body->setAngularVelocity(ToBt(velocity) * body->getAngularFactor());
  body->activate(true);
}

Vec3 Rigidbody::GetPointVelocity(Vec3 worldPoint) const {
  btRigidBody* body = ReadyBody(*this);
  if (!body || !IsFinite(worldPoint)) return Vec3(0);
  // Bullet wants the offset from the centre of mass, not a world point. A body spinning at (0, 2,
  // 0) moves at (0, 0, -2) at offset (1, 0, 0).
  return ToVec3(body->getVelocityInLocalPoint(ToBt(worldPoint) - body->getCenterOfMassPosition()));
}

Vec3 Rigidbody::CenterOfMass() const {
  if (ReadyBody(*this)) return PhysicsWorldImpl::NodeOf(*this)->centerOfMass;
  return centerOfMassSet_ ? centerOfMass_ : Vec3(0);
}

void Rigidbody::SetCenterOfMass(Vec3 localPosition) {
  if (Refused("centre of mass", localPosition)) return;
  // The flag matters too: a value equal to the stored one still counts as a change after
  // ResetCenterOfMass, which leaves the old value in place.
  if (centerOfMassSet_ && centerOfMass_ == localPosition) return;
  centerOfMass_ = localPosition;
  centerOfMassSet_ = true;
  Changed(*this);
}

void Rigidbody::ResetCenterOfMass() {
  centerOfMassSet_ = false;
  Changed(*this);
}

Vec3 Rigidbody::WorldCenterOfMass() const {
  const Transform& transform = GetTransform();
  return transform.Position() + transform.Rotation() * CenterOfMass();
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  if (Refused("force", force)) return;
  btRigidBody* body = ReadyBody(*this);
  if (!body || isKinematic_) return;
  btVector3 value = ToBt(force);
  switch (mode) {
    // Forces add up until the next step, impulses change the velocity at once. With mass 2 and a
    // value of 6, Force accelerates by 3, Acceleration by 6, Impulse adds a velocity of 3 and
    // VelocityChange 6.
    case ForceMode::Force: body->applyCentralForce(value); break;
    case ForceMode::Acceleration: body->applyCentralForce(value * mass_); break;
    case ForceMode::Impulse: body->applyCentralImpulse(value); break;
    case ForceMode::VelocityChange:
      // Bullet applies the linear factor to forces and impulses itself, but not in
      // setLinearVelocity, so locked axes are kept still here.
      body->setLinearVelocity(body->getLinearVelocity() + value * body->getLinearFactor());
      break;
  }
  body->activate(true);
}

void Rigidbody::AddRelativeForce(Vec3 localForce, ForceMode mode) {
  AddForce(GetTransform().TransformDirection(localForce), mode);
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
  if (Refused("torque", torque)) return;
  btRigidBody* body = ReadyBody(*this);
  if (!body || isKinematic_) return;
  btVector3 value = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: body->applyTorque(value); break;
    case ForceMode::Acceleration: body->applyTorque(InertiaTimes(*body, value)); break;
    case ForceMode::Impulse: body->applyTorqueImpulse(value); break;
    case ForceMode::VelocityChange:
      body->setAngularVelocity(body->getAngularVelocity() + value * body->getAngularFactor());
      break;
  }
  body->activate(true);
}

void Rigidbody::AddRelativeTorque(Vec3 localTorque, ForceMode mode) {
  AddTorque(GetTransform().TransformDirection(localTorque), mode);
}

void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 worldPosition, ForceMode mode) {
  if (Refused("force", force) || Refused("position", worldPosition)) return;
  btRigidBody* body = ReadyBody(*this);
  if (!body || isKinematic_) return;
  btVector3 value = ToBt(force);
  btVector3 arm = ToBt(worldPosition) - body->getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force: body->applyForce(value, arm); break;
    case ForceMode::Acceleration: body->applyForce(value * mass_, arm); break;
    case ForceMode::Impulse: body->applyImpulse(value, arm); break;
    // Scaling by mass makes the centre gain exactly `force` as velocity (mass 2 and 3 give an
    // impulse of 6, so 3); the spin follows from the arm and the real inertia.
    case ForceMode::VelocityChange: body->applyImpulse(value * mass_, arm); break;
  }
  body->activate(true);
}

void Rigidbody::AddSupportAtPosition(Vec3 force, Vec3 worldPosition) {
  if (Refused("force", force) || Refused("position", worldPosition)) return;
  btRigidBody* body = ReadyBody(*this);
  // Leaves a sleeping body asleep and does not call activate, so a support applied every step does
  // not by itself keep a resting body awake.
  if (!body || isKinematic_ || !body->isActive()) return;
  body->applyForce(ToBt(force), ToBt(worldPosition) - body->getCenterOfMassPosition());
}

void Rigidbody::AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier, ForceMode mode) {
  if (Refused("explosion", Vec3(force, radius, upwardsModifier)) || Refused("explosion position", position)) return;
  Vec3 center = WorldCenterOfMass();
  float distance = Distance(center, position);
  if (radius > 0 && distance > radius) return;
  // Full at the position, nothing at the radius: radius 10, distance 4 and force 100 give 60. A
  // radius of 0 or less means no limit and no falloff.
  float falloff = radius > 0 ? 1 - distance / radius : 1;
  // The modifier lowers the apparent source for the direction only; falloff uses the real
  // distance. A centre at (2, 0, 0), a blast at the origin and a modifier of 2 push along (2, 2,
  // 0).
  Vec3 away = center - (position - Vector3::up * upwardsModifier);
  Vec3 direction = SqrMagnitude(away) > 1e-12f ? Normalized(away) : Vector3::up;
  AddForce(direction * (force * falloff), mode);
}

void Rigidbody::MovePosition(Vec3 position) {
  if (Refused("position", position)) return;
  // A later call replaces the target, and without a node it is dropped.
  if (BodyNode* node = PhysicsWorldImpl::NodeOf(*this)) node->movePosition = position;
}

void Rigidbody::MoveRotation(Quat rotation) {
  if (!IsFinite(rotation)) {
    Refuse("rotation");
    return;
  }
  if (BodyNode* node = PhysicsWorldImpl::NodeOf(*this)) node->moveRotation = Normalized(rotation);
}

void Rigidbody::Sleep() {
  btRigidBody* body = ReadyBody(*this);
  if (!body || isKinematic_) return;
  // Velocities are cleared first, so the body does not resume its old motion when woken.
  body->setLinearVelocity(btVector3(0, 0, 0));
  body->setAngularVelocity(btVector3(0, 0, 0));
  body->setActivationState(ISLAND_SLEEPING);
  if (PhysicsWorldImpl* world = PhysicsWorldImpl::Find(*this)) world->SleepersChanged();
}

void Rigidbody::WakeUp() {
  if (btRigidBody* body = ReadyBody(*this)) body->activate(true);
}

bool Rigidbody::IsSleeping() const {
  const BodyNode* node = PhysicsWorldImpl::NodeOf(*this);
  return node && node->inWorld && node->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::VisitFields(FieldVisitor& visitor) {
  Base::VisitFields(visitor);
  // The members are passed directly, so the setters' checks and notices do not run; velocities and
  // the centre of mass are not visited.
  visitor.Field("mass", mass_);
  visitor.Field("drag", drag_);
  visitor.Field("angularDrag", angularDrag_);
  visitor.Field("useGravity", useGravity_);
  visitor.Field("isKinematic", isKinematic_);
  visitor.Field("constraints", constraints_);
  visitor.Field("maxAngularVelocity", maxAngularVelocity_);
}

}  // namespace morkel
