// wheel_collider.h: a wheel of a rigid body: a ray-cast suspension spring with damping, a motor and a
// brake, steering, and a tyre that grips the ground along and across its rolling direction.
//
// The wheel sits on an object at or below a Rigidbody (its car). It does not join the body's shape:
// every fixed step, after the physics step, it casts a ray from its centre down its object's down axis,
// `suspensionDistance` + `radius` long (the car's own colliders, triggers and character capsules are not
// ground), and pushes the body at the contact point for the step that follows:
//   - the spring: suspensionSpring x compression + suspensionDamper x compression speed, along the
//     object's up axis, never pulling;
//   - the tyre, whose rolling direction is the object's forward axis turned by steerAngle about its up
//     axis: along it the motor's torque / radius, less the brake (brakeTorque / radius against the
//     rolling, never more than stops the wheel's share of the body in one step); across it a force
//     against the sideways sliding that grows with the sliding speed up to sidewaysGrip x load; the two
//     together never exceed the grip of the heavier of forwardGrip and sidewaysGrip times the load.
// A wheel on a kinematic body (a client's copy of a car) pushes nothing but still finds its ground and
// turns with the motion of its object.
//
// Ground contact: the contact point, the ground's normal and the sideways slip, the angle in degrees
// between the rolling direction and the way the contact patch moves over the ground (positive when it
// slides to the wheel's right); the slip reads 0 while the patch moves slower than 0.5 m/s. Without
// contact GetGroundHit is false and the hit is left as it was.
//
// rpm: on the ground the rolling speed along the rolling direction; in the air the motor spins the
// wheel and the brake and the air slow it.
#pragma once

#include "runtime/core/component.h"
#include "runtime/physics/physics_types.h"

namespace morkel {

struct WheelHit {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
  float sidewaysSlip = 0;  // degrees
  float force = 0;         // the spring's push this step, newtons
  Ref<Collider> collider;  // the ground
};

class WheelCollider : public Component {
  MORKEL_COMPONENT(WheelCollider, Component)

 public:
  void VisitFields(FieldVisitor& visitor) override;
  void FixedUpdate() override;
  void OnDisable() override;

  // The body the wheel pushes: the nearest Rigidbody at or above its object; nullptr when none.
  Rigidbody* AttachedRigidbody() const;
  // The wheel's centre in world space (its object's pose applied to `center`).
  Vec3 WorldCenter() const;
  bool IsGrounded() const { return *grounded_; }
  // The ground contact of the last fixed step; false (hit untouched) without contact.
  bool GetGroundHit(WheelHit& hit) const;
  // Revolutions per minute, positive rolling forward.
  float Rpm() const { return *rpm_; }
  // Where the wheel's centre would be: down its axis by the spring's travel (the hit's height + radius
  // on the ground, fully extended in the air).
  Vec3 WheelPosition() const;

  float SteerAngle() const { return steerAngle_; }
  void SetSteerAngle(float degrees);
  float MotorTorque() const { return motorTorque_; }
  void SetMotorTorque(float torque);
  float BrakeTorque() const { return brakeTorque_; }
  void SetBrakeTorque(float torque);
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  float SuspensionDistance() const { return suspensionDistance_; }
  void SetSuspensionDistance(float distance);
  Vec3 Center() const { return center_; }
  void SetCenter(Vec3 center);

  float suspensionSpring = 20000;  // newtons per metre of compression
  float suspensionDamper = 3000;   // newtons per metre per second
  float forwardGrip = 1;           // share of the load the tyre can push along its rolling direction
  float sidewaysGrip = 1;          // share of the load it can push across
  float wheelMass = 20;            // kilograms: how fast the motor spins the wheel in the air

  static constexpr float kSlipSpeed = 0.5f;    // m/s: slower patches report no slip
  static constexpr float kFullGripSlide = 0.5f;  // m/s of sideways sliding that takes the whole grip

 private:
  // Refuses a bad value with one log line; true when refused.
  bool Refused(const char* what, float value, bool mayBeZero) const;

  float steerAngle_ = 0;
  float motorTorque_ = 0;
  float brakeTorque_ = 0;
  float radius_ = 0.4f;
  float suspensionDistance_ = 0.3f;
  Vec3 center_{0, 0, 0};

  Transient<bool> grounded_;
  Transient<WheelHit> hit_;
  Transient<float> rpm_;
  Transient<Vec3> lastCenter_;    // for kinematic bodies, whose velocity the world does not know
  Transient<bool> hasLastCenter_;
  Transient<int> wheelsOnBody_;   // counted once: a car keeps its wheels
  mutable Transient<Ref<Rigidbody>> body_;  // the last AttachedRigidbody
};

}  // namespace morkel
