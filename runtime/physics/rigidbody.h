// rigidbody.h: a simulated body. Its shape is made of the box, sphere and capsule colliders on its object
// and below it (down to the next body); the world writes its pose back to the transform after each step.
//
// Dynamic bodies move under gravity, forces and contacts; a pose written to their transform teleports
// them (velocity kept). Kinematic bodies move only where their transform (or MovePosition) puts them and
// push dynamic bodies out of the way with the velocity of that motion. Forces given before the next step
// act during it. A NaN or infinite force, velocity or position is refused with one log line.
//
// A body's shape: its parts may sit on child objects at any depth (down to the next body) and may move
// relative to the body (the shape follows); mass, inertia and the computed centre of mass are worked out
// again only when parts join, leave or change size. The inertia treats each part as its own solid,
// shared by volume, without products of inertia. The layer collision matrix sees the layer of the body's
// own object for all its parts (queries see each part's own layer). All parts share the friction and
// bounciness of the body's first part. Mesh and terrain colliders and triggers never become parts.
#pragma once

#include "runtime/core/component.h"
#include "runtime/physics/physics_types.h"

namespace morkel {

class PhysicsWorldImpl;
namespace physics_detail {
struct BodyNode;
}

class Rigidbody : public Component {
  MORKEL_COMPONENT(Rigidbody, Component)

 public:
  ~Rigidbody() override;

  float Mass() const { return mass_; }
  void SetMass(float mass);  // refused unless positive and finite
  // Linear drag slows the body by drag x velocity per second; angular drag likewise its turning.
  float Drag() const { return drag_; }
  void SetDrag(float drag);
  float AngularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  bool IsKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);
  RigidbodyConstraints Constraints() const { return constraints_; }
  void SetConstraints(RigidbodyConstraints constraints);
  bool FreezeRotation() const { return HasFlag(constraints_, RigidbodyConstraints::FreezeRotation); }
  void SetFreezeRotation(bool freeze);
  // The turning speed is capped at this many radians per second (7 unless changed).
  float MaxAngularVelocity() const { return maxAngularVelocity_; }
  void SetMaxAngularVelocity(float radiansPerSecond);

  Vec3 Velocity() const;
  void SetVelocity(Vec3 velocity);
  Vec3 AngularVelocity() const;  // radians per second, world axes
  void SetAngularVelocity(Vec3 velocity);
  // Velocity of the body's material at a world point (with its turning).
  Vec3 GetPointVelocity(Vec3 worldPoint) const;

  // The centre of mass in the object's turned (unscaled) frame. Computed from the body's colliders (by
  // volume) until set; ResetCenterOfMass goes back to that.
  Vec3 CenterOfMass() const;
  void SetCenterOfMass(Vec3 localPosition);
  void ResetCenterOfMass();
  Vec3 WorldCenterOfMass() const;

  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vec3 localForce, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(Vec3 localTorque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vec3 force, Vec3 worldPosition, ForceMode mode = ForceMode::Force);
  // A force that holds the body up rather than moves it (a wheel's spring, an anti-roll bar): applied to
  // an awake body like AddForceAtPosition, but it neither wakes a sleeping one nor keeps a resting one awake.
  void AddSupportAtPosition(Vec3 force, Vec3 worldPosition);
  // Pushes the body away from `position` with `force` falling off linearly to zero at `radius` (a radius
  // of zero: no fall-off), measured to the centre of mass; nothing beyond the radius. The push is
  // applied at the centre of mass. upwardsModifier moves the explosion's point down by that much when
  // the direction is computed, lifting the body.
  void AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);

  // Moves the body to this pose over the next step: a kinematic body pushes what it meets on the way.
  void MovePosition(Vec3 position);
  void MoveRotation(Quat rotation);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  void OnEnable() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& visitor) override;

 private:
  friend class PhysicsWorldImpl;
  void Refuse(const char* what) const;               // logs the refusal of a bad value
  bool Refused(const char* what, Vec3 value) const;  // true (logged) when value is not finite

  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
  float maxAngularVelocity_ = 7;
  Vec3 centerOfMass_{0, 0, 0};
  bool centerOfMassSet_ = false;
  Transient<physics_detail::BodyNode*> node_;
};

}  // namespace morkel
