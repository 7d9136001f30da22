// character_motor.h: moves a character with its capsule controller: input velocity with ground and air
// acceleration, the speed ellipse, slope speed, sliding on too-steep ground, jumping with a held-button
// extra height, gravity with a fall-speed limit, ladder climbing and riding moving platforms; the capsule
// takes the size of the character's body state.
//
// The motor steps once per physics step (useFixedUpdate) or once per frame. Where the character is not
// controlled on this machine (isEnabled false) it only keeps `grounded` up to date with a downward ray.
// The character object's components are sent "OnJump" when a jump starts, "OnFall" when the ground is
// lost without a jump and "OnLand" when the ground is reached again (no receiver is needed).
// The character core writes MovementIndex, isEnabled and inputMoveDirection every frame and reads
// grounded and movement.velocity back.
//
// Two behaviours settled here:
// - The jump direction blends from up towards the ground normal by perpAmount (steepPerpAmount on
//   too-steep ground) with a spherical blend whose factor is clamped to [0, 1]: with the default
//   amounts (2.0 and 1.5) a jump goes straight along the ground normal and never leans past it (an
//   unclamped blend by 2 would point a jump off a 60 degree slope below the horizontal).
// - The slope speed curve interpolates linearly between its keys and holds its first and last values
//   beyond them; a curve with no key gives 1.
#pragma once

#include "runtime/core/core.h"
#include "runtime/physics/physics.h"

#include <cstdint>
#include <vector>

namespace morkel {

// The capsule of one body state (standing, crouching...), and the first-person eye position in it.
struct MotorPreset {
  Vec3 Center{0, 0.9f, 0};
  float Height = 1.8f;
  float Redius = 0.3f;
  Vec3 FPSCamOffset{0, 1.5f, 0};

  void VisitFields(FieldVisitor& visitor);
};

// One key of a curve: the value at `time`.
struct CurveKey {
  float time = 0;
  float value = 0;

  void VisitFields(FieldVisitor& visitor);
};

// A curve of keys sorted by time, linear between them and flat beyond the ends.
struct SlopeCurve {
  std::vector<CurveKey> keys;

  // The value at `time`; 1 when there is no key. Keys out of order are taken in the order given.
  float Evaluate(float time) const;
  void VisitFields(FieldVisitor& visitor);
};

enum class MovementTransferOnJump : int32_t { None = 0, InitTransfer = 1, PermaTransfer = 2, PermaLocked = 3 };

struct CharacterMotorMovement {
  CollisionFlags collisionFlags = CollisionFlags::None;
  Vec3 velocity{0, 0, 0};
  Vec3 frameVelocity{0, 0, 0};  // platform velocity inherited at a jump or fall
  Vec3 hitPoint{0, 0, 0};
  Vec3 lastHitPoint{kInfinity, 0, 0};

  void VisitFields(FieldVisitor& visitor);
};

struct CharacterMotorJumping {
  bool enabled = true;
  float baseHeight = 1.6f;
  float extraHeight = 1.6f;  // further height while the button stays held
  float perpAmount = 2.0f;
  float steepPerpAmount = 1.5f;
  bool jumping = false;
  bool holdingJumpButton = false;
  float lastStartTime = 0;
  float lastButtonDownTime = -100;  // -100: no press pending
  Vec3 jumpDir{0, 1, 0};

  void VisitFields(FieldVisitor& visitor);
};

struct CharacterMotorMovingPlatform {
  bool enabled = true;
  MovementTransferOnJump movementTransfer = MovementTransferOnJump::PermaTransfer;
  Ref<GameObject> hitPlatform;     // the object touched from above in the last move
  Ref<GameObject> activePlatform;  // the object ridden
  Vec3 activeLocalPoint{0, 0, 0};
  Vec3 activeGlobalPoint{0, 0, 0};
  Quat activeLocalRotation{1, 0, 0, 0};
  Quat activeGlobalRotation{1, 0, 0, 0};
  Mat4 lastMatrix{1};  // the active platform's local-to-world matrix at the previous physics step
  Vec3 platformVelocity{0, 0, 0};
  bool newPlatform = false;

  void VisitFields(FieldVisitor& visitor);  // the matrix is run-time state and not listed
};

struct CharacterMotorSliding {
  bool enabled = true;
  float slidingSpeed = 15;
  float sidewaysControl = 1.0f;
  float speedControl = 0.4f;

  void VisitFields(FieldVisitor& visitor);
};

class CharacterMotor : public Component {
  MORKEL_COMPONENT(CharacterMotor, Component)

 public:
  bool canControl = true;
  bool isEnabled = true;  // whether this machine controls the character (set every frame by its core)
  float boostMults = 1.0f;
  float maxForwardSpeed = 5.0f;
  float maxSidewaysSpeed = 5.0f;
  float maxBackwardsSpeed = 5.0f;
  std::vector<::morkel::MotorPreset> MotorPreset{::morkel::MotorPreset{}};  // indexed by MovementIndex
  int32_t MovementIndex = 0;  // body state, set by the character core
  bool useFixedUpdate = true;
  // Speed factor by the angle of the velocity above the horizontal, in degrees.
  SlopeCurve slopeSpeedMultiplier{{{-90, 1}, {0, 1}, {90, 0}}};
  float maxGroundAcceleration = 30;
  float maxAirAcceleration = 20;
  float gravity = 10;
  float maxFallSpeed = 20;
  Vec3 inputMoveDirection{0, 0, 0};  // world space; its length is the fraction of full speed
  bool inputJump = false;
  bool climb = false;
  CharacterMotorMovement movement;
  CharacterMotorJumping jumping;
  CharacterMotorMovingPlatform movingPlatform;
  CharacterMotorSliding sliding;
  bool grounded = true;
  Vec3 groundNormal{0, 0, 0};
  Vec3 lastGroundNormal{0, 0, 0};
  Ref<CharacterController> controller;  // the capsule on this object, found at Awake
  int32_t layerMask = 8;  // the layer number of the ground the downward ray sees (mask 1 << layerMask)
  bool ongroundtest = false;

  // Climbs a ladder this frame: no gravity in the next motor step, and the object rises by
  // speed x frame time (negative speed descends).
  void Climb(float speed);
  // Clears the jump button and the move direction.
  void Reset();
  // Leaves the ground with this velocity and sends "OnExternalVelocity".
  void SetVelocitys(Vec3 velocity);
  void SetControllable(bool controllable) { canControl = controllable; }

  bool IsGrounded() const { return grounded; }
  Vec3 Velocity() const { return movement.velocity; }
  bool IsJumping() const { return jumping.jumping; }
  bool IsSliding() const { return grounded && sliding.enabled && TooSteep(); }
  bool IsTouchingCeiling() const { return HasFlag(movement.collisionFlags, CollisionFlags::Above); }
  bool IsGroundedTest() const { return groundNormal.y > 0.01f; }
  // Ground steeper than the controller's slope limit (false without a controller).
  bool TooSteep() const;
  Vec3 GetDirection() const { return inputMoveDirection; }
  float GetMaxAcceleration(bool onGround) const { return onGround ? maxGroundAcceleration : maxAirAcceleration; }
  float CalculateJumpVerticalSpeed(float targetJumpHeight) const;
  // The full speed in a direction of the character's own frame, on the ellipse of the three speeds.
  float MaxSpeedInDirection(Vec3 desiredMovementDirection) const;

  void Awake() override;
  void FixedUpdate() override;
  void Update() override;
  void OnControllerColliderHit(const ControllerColliderHit& hit) override;
  void VisitFields(FieldVisitor& visitor) override;

 private:
  void UpdatePlatformVelocity(float step);
  void MotorStep(float step);
  void FollowGroundTest();
  Vec3 ApplyInputVelocityChange(Vec3 velocity, float step);
  Vec3 ApplyGravityAndJumping(Vec3 velocity, float step);
  Vec3 GetDesiredHorizontalVelocity() const;
  Vec3 AdjustGroundVelocityToNormal(Vec3 hVelocity, Vec3 normal) const;
  bool MoveWithPlatform() const;
  bool TransfersOnLeaving() const;
  Routine SubtractNewPlatformVelocity();
};

}  // namespace morkel
