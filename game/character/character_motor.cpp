// character_motor.cpp: the motor step of the character motor (body-state capsule, ground ray of copies,
// input velocity, gravity and jumping, platforms, climbing, the move and the ground transitions).
#include "game/character/character_motor.h"

#include <algorithm>
#include <cmath>

namespace morkel {

// Moves a character's capsule by one step per frame or, with useFixedUpdate, per fixed step.
// MotorStep turns the last velocity and the input into a new one, applies gravity or a jump,
// carries the capsule along with its platform and moves it. Contacts reported to
// OnControllerColliderHit during that move set the ground normal and platform, from which the step
// decides on landing, falling and what the next step starts from. With isEnabled off, the step
// only sizes the capsule and looks for ground with a ray. Climb lasts for one step and must be
// repeated.
MORKEL_REGISTER_COMPONENT(CharacterMotor, Receive("Climb", &CharacterMotor::Climb),
                          Receive("Reset", &CharacterMotor::Reset),
                          Receive("SetVelocitys", &CharacterMotor::SetVelocitys),
                          Receive("SetControllable", &CharacterMotor::SetControllable));

namespace {

// How close to the press a grounded step still starts the jump.
constexpr float kJumpPressWindow = 0.2f;
// Negative, which marks a free slot for the next press, and so far back that the jump window test
// fails.
constexpr float kNoPress = -100;

bool TransfersVelocity(MovementTransferOnJump transfer) {
  return transfer == MovementTransferOnJump::InitTransfer || transfer == MovementTransferOnJump::PermaTransfer;
}

}  // namespace

void MotorPreset::VisitFields(FieldVisitor& visitor) {
  visitor.Field("Center", Center);
  visitor.Field("Height", Height);
  visitor.Field("Redius", Redius);
  visitor.Field("FPSCamOffset", FPSCamOffset);
}

void CurveKey::VisitFields(FieldVisitor& visitor) {
  visitor.Field("time", time);
  visitor.Field("value", value);
}

// Straight lines between keys, with the end values held outside them and 1 for no keys. With keys
// (0, 1) and (90, 0), 45 gives 0.5. The keys must be in order of time.
float SlopeCurve::Evaluate(float time) const {
  if (keys.empty()) return 1;
  if (time <= keys.front().time) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    const CurveKey& a = keys[i - 1];
    const CurveKey& b = keys[i];
    if (time > b.time) continue;
    // Two keys at the same time would otherwise divide by zero.
    if (b.time <= a.time) return b.value;
    return a.value + (b.value - a.value) * (time - a.time) / (b.time - a.time);
  }
  return keys.back().value;
}

void SlopeCurve::VisitFields(FieldVisitor& visitor) { visitor.Field("keys", keys); }

void CharacterMotorMovement::VisitFields(FieldVisitor& visitor) {
  visitor.Field("collisionFlags", collisionFlags);
  visitor.Field("velocity", velocity);
  visitor.Field("frameVelocity", frameVelocity);
  visitor.Field("hitPoint", hitPoint);
  visitor.Field("lastHitPoint", lastHitPoint);
}

void CharacterMotorJumping::VisitFields(FieldVisitor& visitor) {
  visitor.Field("enabled", enabled);
  visitor.Field("baseHeight", baseHeight);
  visitor.Field("extraHeight", extraHeight);
  visitor.Field("perpAmount", perpAmount);
  visitor.Field("steepPerpAmount", steepPerpAmount);
  visitor.Field("jumping", jumping);
  visitor.Field("holdingJumpButton", holdingJumpButton);
  visitor.Field("lastStartTime", lastStartTime);
  visitor.Field("lastButtonDownTime", lastButtonDownTime);
  visitor.Field("jumpDir", jumpDir);
}

void CharacterMotorMovingPlatform::VisitFields(FieldVisitor& visitor) {
  visitor.Field("enabled", enabled);
  visitor.Field("movementTransfer", movementTransfer);
  visitor.Field("hitPlatform", hitPlatform);
  visitor.Field("activePlatform", activePlatform);
  visitor.Field("activeLocalPoint", activeLocalPoint);
  visitor.Field("activeGlobalPoint", activeGlobalPoint);
  visitor.Field("activeLocalRotation", activeLocalRotation);
  visitor.Field("activeGlobalRotation", activeGlobalRotation);
  visitor.Field("platformVelocity", platformVelocity);
  visitor.Field("newPlatform", newPlatform);
}

void CharacterMotorSliding::VisitFields(FieldVisitor& visitor) {
  visitor.Field("enabled", enabled);
  visitor.Field("slidingSpeed", slidingSpeed);
  visitor.Field("sidewaysControl", sidewaysControl);
  visitor.Field("speedControl", speedControl);
}

void CharacterMotor::VisitFields(FieldVisitor& visitor) {
  Component::VisitFields(visitor);
  visitor.Field("canControl", canControl);
  visitor.Field("isEnabled", isEnabled);
  visitor.Field("boostMults", boostMults);
  visitor.Field("maxForwardSpeed", maxForwardSpeed);
  visitor.Field("maxSidewaysSpeed", maxSidewaysSpeed);
  visitor.Field("maxBackwardsSpeed", maxBackwardsSpeed);
  visitor.Field("MotorPreset", MotorPreset);
  visitor.Field("MovementIndex", MovementIndex);
  visitor.Field("useFixedUpdate", useFixedUpdate);
  visitor.Field("slopeSpeedMultiplier", slopeSpeedMultiplier);
  visitor.Field("maxGroundAcceleration", maxGroundAcceleration);
  visitor.Field("maxAirAcceleration", maxAirAcceleration);
  visitor.Field("gravity", gravity);
  visitor.Field("maxFallSpeed", maxFallSpeed);
  visitor.Field("inputMoveDirection", inputMoveDirection);
  visitor.Field("inputJump", inputJump);
  visitor.Field("climb", climb);
  visitor.Field("movement", movement);
  visitor.Field("jumping", jumping);
  visitor.Field("movingPlatform", movingPlatform);
  visitor.Field("sliding", sliding);
  visitor.Field("grounded", grounded);
  visitor.Field("groundNormal", groundNormal);
  visitor.Field("lastGroundNormal", lastGroundNormal);
  visitor.Field("controller", controller);
  visitor.Field("layerMask", layerMask);
  visitor.Field("ongroundtest", ongroundtest);
}

void CharacterMotor::Awake() {
  controller = GetComponent<CharacterController>();
  if (!controller) LogWarning("CharacterMotor on '" + Name() + "' has no CharacterController: it will not move");
}

void CharacterMotor::Climb(float speed) {
  climb = true;
  Transform& transform = GetTransform();
  // Moves the transform directly, not through the capsule. The flag set above makes the next motor
  // step leave out gravity and its own vertical move.
  transform.SetPosition(transform.Position() + Vector3::up * (speed * static_cast<float>(Time::DeltaTime())));
}

// Clears the input only; the velocity stays.
void CharacterMotor::Reset() {
  inputJump = false;
  inputMoveDirection = Vector3::zero;
}

void CharacterMotor::SetVelocitys(Vec3 velocity) {
  // While grounded, the step would cut an upward velocity to zero, so a launch has to leave the
  // ground first.
  grounded = false;
  movement.velocity = velocity;
  movement.frameVelocity = Vector3::zero;
  SendMessage("OnExternalVelocity");
}

// Compares cosines, so a smaller y is a steeper slope: a limit of 45 degrees gives 0.707, and a
// normal with y 0.6, about 53 degrees, is too steep. A zero normal also counts as too steep for
// limits under 90 degrees.
bool CharacterMotor::TooSteep() const {
  const CharacterController* capsule = controller.Get();
  return capsule && groundNormal.y <= std::cos(capsule->SlopeLimit() * kDeg2Rad);
}

// The speed that rises to a height against one gravity: height 1 with gravity 10 gives about 4.47.
// Gravity is a positive number here.
float CharacterMotor::CalculateJumpVerticalSpeed(float targetJumpHeight) const {
  return std::sqrt(2 * targetJumpHeight * gravity);
}

// The speed limit lies on an ellipse around the local axes. With boost 1, forward 6 and sideways
// 3, the stretch is 2, straight ahead gives 6 and straight sideways gives 3. The length of the
// direction does not matter, as it is normalised.
float CharacterMotor::MaxSpeedInDirection(Vec3 desiredMovementDirection) const {
  if (desiredMovementDirection == Vector3::zero) return 0;
  float boost = boostMults;
  float forward = desiredMovementDirection.z > 0 ? maxForwardSpeed : maxBackwardsSpeed;
  // The boost enters the ellipse's stretch twice, so a boost b gives b cubed of the forward speed.
  float stretch = forward * boost / maxSidewaysSpeed * boost;
  // Catches a sideways speed of zero, which would make the stretch infinite or NaN, and a forward
  // speed or boost of zero.
  if (!std::isfinite(stretch) || stretch <= 0) return 0;
  Vec3 onCircle = Normalized(Vec3(desiredMovementDirection.x, 0, desiredMovementDirection.z / stretch));
  return Magnitude(Vec3(onCircle.x, 0, onCircle.z * stretch)) * maxSidewaysSpeed * boost;
}

void CharacterMotor::FixedUpdate() {
  auto step = static_cast<float>(Time::DeltaTime());
  // Measured in fixed steps even when the motor itself runs in Update; SubtractNewPlatformVelocity
  // counts on that when it waits.
  UpdatePlatformVelocity(step);
  if (useFixedUpdate) MotorStep(step);
}

void CharacterMotor::Update() {
  if (!useFixedUpdate) MotorStep(static_cast<float>(Time::DeltaTime()));
}

void CharacterMotor::UpdatePlatformVelocity(float step) {
  GameObject* platform = movingPlatform.activePlatform.Get();
  if (!movingPlatform.enabled || !platform) {
    movingPlatform.platformVelocity = Vector3::zero;
    return;
  }
  Mat4 current = platform->GetTransform().LocalToWorldMatrix();
  // A platform just stepped on has no earlier fixed step to compare with, so the first call only
  // stores its matrix and the second measures. The speed is taken at the point stood on, so a
  // turning platform counts too: 0.1 units in 0.02 seconds gives 5.
  if (!movingPlatform.newPlatform && step > 0) {
    Vec3 now = MultiplyPoint3x4(current, movingPlatform.activeLocalPoint);
    Vec3 before = MultiplyPoint3x4(movingPlatform.lastMatrix, movingPlatform.activeLocalPoint);
    movingPlatform.platformVelocity = (now - before) / step;
  }
  movingPlatform.lastMatrix = current;
  movingPlatform.newPlatform = false;
}

// PermaLocked keeps the character tied to the platform in the air as well; the other modes need
// the ground.
bool CharacterMotor::MoveWithPlatform() const {
  return movingPlatform.enabled &&
         (grounded || movingPlatform.movementTransfer == MovementTransferOnJump::PermaLocked) &&
         movingPlatform.activePlatform;
}

bool CharacterMotor::TransfersOnLeaving() const {
  return movingPlatform.enabled && TransfersVelocity(movingPlatform.movementTransfer);
}

void CharacterMotor::MotorStep(float step) {
  if (!Enabled() || step <= 0) return;
  Transform& transform = GetTransform();
  Vec3 startPosition = transform.Position();
  CharacterController* capsule = controller.Get();
  bool capsuleOn = capsule && capsule->IsActiveAndEnabled();

  // Applied before the isEnabled test, so a motor that only follows still gets the right capsule
  // size. An index outside the list leaves the capsule alone.
  if (capsuleOn && MovementIndex >= 0 && static_cast<size_t>(MovementIndex) < MotorPreset.size()) {
    // The qualified name is needed because the member MotorPreset hides the type of the same name.
    const ::morkel::MotorPreset& preset = MotorPreset[static_cast<size_t>(MovementIndex)];
    capsule->SetHeight(preset.Height);
    capsule->SetCenter(preset.Center);
    capsule->SetRadius(preset.Redius);
  }
  if (!isEnabled) {
    FollowGroundTest();
    return;
  }
  if (!capsuleOn) return;

  Vec3 velocity = movement.velocity;
  velocity = ApplyInputVelocityChange(velocity, step);
  // Runs after the input change, which discards the vertical speed in the air; this puts it back.
  // A jump clears `grounded` here, so the push down below does not hold it back.
  velocity = ApplyGravityAndJumping(velocity, step);

  if (MoveWithPlatform()) {
    Transform& platform = movingPlatform.activePlatform->GetTransform();
    // Where the remembered point has been carried to, less where it was at the end of the last
    // step.
    Vec3 moveDistance = platform.TransformPoint(movingPlatform.activeLocalPoint) - movingPlatform.activeGlobalPoint;
    if (moveDistance != Vector3::zero) capsule->Move(moveDistance);
    Quat turn = platform.Rotation() * movingPlatform.activeLocalRotation * Inverse(movingPlatform.activeGlobalRotation);
    // Only the turn about the vertical is passed on, so a tilting platform does not tip the
    // character over.
    float yaw = EulerAngles(turn).y;
    if (yaw != 0) transform.Rotate(Vec3(0, yaw, 0), Space::World);
  }

  // Grounded, the move is pushed down by at least the step offset so the capsule follows slopes and steps down.
  Vec3 offset = velocity * step;
  // With a step offset of 0.3 and 0.1 of horizontal travel, the push is 0.3. It is kept because
  // leaving the ground has to undo it.
  float pushDown = std::max(capsule->StepOffset(), Magnitude(Vec3(offset.x, 0, offset.z)));
  if (grounded) offset -= pushDown * Vector3::up;

  if (climb) {
    // Climb has already done the lifting. Movement against the facing direction is dropped too,
    // unless a ground contact was reported since the last step ended.
    offset.y = 0;
    if (Dot(transform.Forward(), Normalized(velocity)) < 0 && !ongroundtest) offset.x = offset.z = 0;
  }

  // Cleared right before the move, so that its contacts alone decide the ground and platform. The
  // handler keeps the most upright normal, and an old one would shut out the new.
  movingPlatform.hitPlatform = nullptr;
  groundNormal = Vector3::zero;
  movement.collisionFlags = capsule->Move(offset);
  movement.lastHitPoint = movement.hitPoint;
  lastGroundNormal = groundNormal;

  if (movingPlatform.enabled && movingPlatform.hitPlatform &&
      movingPlatform.hitPlatform != movingPlatform.activePlatform) {
    movingPlatform.activePlatform = movingPlatform.hitPlatform;
    movingPlatform.lastMatrix = movingPlatform.activePlatform->GetTransform().LocalToWorldMatrix();
    // Stays set until UpdatePlatformVelocity has stored a matrix in a fixed step; the landing
    // routine uses it to tell that the platform's speed is not known yet.
    movingPlatform.newPlatform = true;
  }

  // The real velocity keeps the asked-for horizontal direction: it only shrinks where the capsule was blocked.
  Vec3 oldHorizontal(velocity.x, 0, velocity.z);
  movement.velocity = (transform.Position() - startPosition) / step;
  Vec3 newHorizontal(movement.velocity.x, 0, movement.velocity.z);
  if (oldHorizontal == Vector3::zero) {
    // With no horizontal movement asked for, sideways displacement does not turn into speed.
    movement.velocity = Vec3(0, movement.velocity.y, 0);
  } else {
    // The share of the asked speed that was reached: asked 4 and moved at 1 gives 0.25, so 1 is
    // kept. The clamp stops a shove from reversing the direction or adding speed.
    float along = Dot(newHorizontal, oldHorizontal) / SqrMagnitude(oldHorizontal);
    movement.velocity = oldHorizontal * Clamp01(along) + movement.velocity.y * Vector3::up;
  }

  // Rising slower than asked: a ceiling, which ends the held extra height.
  if (velocity.y > movement.velocity.y + 0.001f) {
    // A downward result can include the push down, which is not real falling speed, so the asked
    // value is kept. Only a result that is not falling is treated as a ceiling.
    if (movement.velocity.y < 0)
      movement.velocity.y = velocity.y;
    else
      jumping.holdingJumpButton = false;
  }

  if (grounded && !IsGroundedTest()) {
    grounded = false;
    if (TransfersOnLeaving()) {
      // The character takes the platform's speed along in the modes that transfer it;
      // frameVelocity remembers that share for PermaTransfer.
      movement.frameVelocity = movingPlatform.platformVelocity;
      movement.velocity += movingPlatform.platformVelocity;
    }
    SendMessage("OnFall");
    // The push down found no ground, so it is taken back; otherwise walking off an edge would drop
    // the character at once by the step offset or more.
    transform.SetPosition(transform.Position() + pushDown * Vector3::up);
  } else if (!grounded && IsGroundedTest()) {
    grounded = true;
    jumping.jumping = false;
    // Movement turns relative to the platform after landing, but its speed may take a few fixed
    // steps to be known, hence a routine.
    StartRoutine(SubtractNewPlatformVelocity());
    SendMessage("OnLand");
  }

  if (MoveWithPlatform()) {
    Transform& platform = movingPlatform.activePlatform->GetTransform();
    // The centre of the capsule's lower sphere: centre 1, height 2 and radius 0.5 give 0.5 above
    // the object's origin. The point is stored after the position corrections above, because the
    // next step measures the platform's movement from it.
    float footHeight = capsule->Center().y - capsule->Height() * 0.5f + capsule->Radius();
    movingPlatform.activeGlobalPoint = transform.Position() + Vector3::up * footHeight;
    movingPlatform.activeLocalPoint = platform.InverseTransformPoint(movingPlatform.activeGlobalPoint);
    movingPlatform.activeGlobalRotation = transform.Rotation();
    movingPlatform.activeLocalRotation = Inverse(platform.Rotation()) * movingPlatform.activeGlobalRotation;
  }

  // Both flags hold for one step; a climber has to call Climb again before the next.
  ongroundtest = false;
  climb = false;
}

void CharacterMotor::FollowGroundTest() {
  grounded = false;
  CharacterController* capsule = controller.Get();
  Runtime* runtime = GetGameObject().GetRuntime();
  // layerMask is a layer number that is shifted into a mask below, so it must lie within 0 to 31.
  if (!capsule || !runtime || layerMask < 0 || layerMask > 31) return;
  Transform& transform = GetTransform();
  Vec3 origin = transform.Position() + capsule->Center() + Vector3::up * 0.01f;
  // Reaches one step offset below the feet: height 2 and offset 0.3 give 1.31 from a point 0.01
  // above the centre.
  float length = capsule->Height() * 0.5f + capsule->StepOffset() + 0.01f;
  RaycastHit hit;
  PhysicsWorld& world = runtime->Service<PhysicsWorld>();
  if (!world.Raycast(origin, Vector3::down, hit, length, 1u << layerMask)) return;
  // The character's own hit boxes under its root are not ground.
  if (hit.collider && &hit.collider->GetTransform().Root() != &transform.Root()) grounded = true;
}

Vec3 CharacterMotor::ApplyInputVelocityChange(Vec3 velocity, float step) {
  if (!canControl) inputMoveDirection = Vector3::zero;

  Vec3 desired;
  if (grounded && TooSteep()) {
    // On a slope too steep to stand on, the character slides downhill and the input only steers.
    // With slidingSpeed 10 and speedControl 0.4, no input gives 10, full input downhill 14 and
    // full input uphill 6.
    Vec3 downhill = Normalized(Vec3(groundNormal.x, 0, groundNormal.z));
    Vec3 along = Project(inputMoveDirection, downhill);
    desired = (downhill + along * sliding.speedControl + (inputMoveDirection - along) * sliding.sidewaysControl) *
              sliding.slidingSpeed;
  } else {
    desired = GetDesiredHorizontalVelocity();
  }

  if (movingPlatform.enabled && movingPlatform.movementTransfer == MovementTransferOnJump::PermaTransfer) {
    desired += movement.frameVelocity * 10.0f;
    // A rising or sinking platform must not add vertical speed to the wanted movement.
    desired.y = 0;
  }

  if (grounded)
    desired = AdjustGroundVelocityToNormal(desired, groundNormal);
  else
    velocity.y = 0;

  float maxChange = GetMaxAcceleration(grounded) * step;
  Vec3 change = desired - velocity;
  // Limits the change as a whole vector, so the limit is the same in every direction: an
  // acceleration of 30 over 0.02 seconds allows 0.6.
  if (SqrMagnitude(change) > maxChange * maxChange) change = Normalized(change) * maxChange;

  // A sharp turn takes half the difference at once.
  if (Dot(Normalized(desired), Normalized(velocity)) < 0.9f) velocity = Lerp(velocity, desired, 0.5f);
  // The change still comes from the velocity before the halving. Turning from 5 to -5 with a limit
  // of 0.6 first gives 0 and then -0.6.
  if (grounded || canControl) velocity += change;
  // The wanted velocity points upwards when walking uphill; that part is cut, so on the ground
  // upward speed comes from a jump.
  if (grounded) velocity.y = std::min(velocity.y, 0.0f);
  return velocity;
}

Vec3 CharacterMotor::ApplyGravityAndJumping(Vec3 velocity, float step) {
  // A climbing step has neither gravity nor a jump.
  if (climb) return velocity;
  auto now = static_cast<float>(Time::Now());

  if (!inputJump || !canControl) {
    jumping.holdingJumpButton = false;
    // Letting go forgets the press, so an early press counts at landing only while the button is
    // still held.
    jumping.lastButtonDownTime = kNoPress;
  }
  // A press is remembered, so one made shortly before landing still jumps.
  if (inputJump && jumping.lastButtonDownTime < 0 && canControl) jumping.lastButtonDownTime = now;

  float jumpSpeed = CalculateJumpVerticalSpeed(jumping.baseHeight);
  if (grounded) {
    // Starts from at most zero each time, so gravity does not build up while standing.
    velocity.y = std::min(0.0f, velocity.y) - gravity * step;
  } else {
    // Taken from movement.velocity because the input change set velocity.y to zero in the air.
    // With gravity 10 and a step of 0.02, each step loses 0.4; a held jump straight up gets 0.2 of
    // it back.
    velocity.y = movement.velocity.y - 2 * gravity * step;
    // Holding the button cancels gravity along the jump direction for extraHeight / jump speed.
    if (jumping.jumping && jumping.holdingJumpButton && jumpSpeed > 0 &&
        now < jumping.lastStartTime + jumping.extraHeight / jumpSpeed)
      velocity += jumping.jumpDir * gravity * step;
    // Limits falling only; rising is untouched.
    velocity.y = std::max(velocity.y, -maxFallSpeed);
  }

  if (!grounded) return velocity;
  // A press at 5.0 seconds still jumps on landing at 5.15, but not at 5.3. A button held after the
  // jump counts as a new press in the next step, so it jumps again only if the landing comes
  // within the window.
  if (jumping.enabled && canControl && now - jumping.lastButtonDownTime < kJumpPressWindow) {
    grounded = false;
    jumping.jumping = true;
    jumping.lastStartTime = now;
    jumping.lastButtonDownTime = kNoPress;
    jumping.holdingJumpButton = true;
    float lean = TooSteep() ? jumping.steepPerpAmount : jumping.perpAmount;
    // Slerp clamps the lean to [0, 1]: a jump never leans past the ground normal. Without a ground
    // normal yet (the first step) the jump goes straight up.
    jumping.jumpDir = groundNormal == Vector3::zero ? Vector3::up : Slerp(Vector3::up, groundNormal, lean);
    // Drops the ground gravity added above, so the jump starts at its full computed speed.
    velocity.y = 0;
    velocity += jumping.jumpDir * jumpSpeed;
    if (TransfersOnLeaving()) {
      movement.frameVelocity = movingPlatform.platformVelocity;
      velocity += movingPlatform.platformVelocity;
    }
    SendMessage("OnJump");
  } else {
    jumping.holdingJumpButton = false;
  }
  return velocity;
}

Vec3 CharacterMotor::GetDesiredHorizontalVelocity() const {
  const Transform& transform = GetTransform();
  Vec3 local = transform.InverseTransformDirection(inputMoveDirection);
  float speed = MaxSpeedInDirection(local);
  if (grounded) {
    // The slope is read from the last real velocity: equal parts forward and up give 45 degrees.
    // The clamp keeps rounding just past 1 from making asin return NaN.
    float rise = Clamp(Normalized(movement.velocity).y, -1.0f, 1.0f);
    speed *= slopeSpeedMultiplier.Evaluate(std::asin(rise) * kRad2Deg);
  }
  // The limit ignores the length of the input and the length is applied here, so half input gives
  // half speed.
  return transform.TransformDirection(local * speed);
}

// Tilts the velocity onto the ground plane and keeps its heading and length: (5, 0, 0) on a 45
// degree rise towards x becomes about (3.54, 3.54, 0).
Vec3 CharacterMotor::AdjustGroundVelocityToNormal(Vec3 hVelocity, Vec3 normal) const {
  Vec3 sideways = Cross(Vector3::up, hVelocity);
  return Normalized(Cross(sideways, normal)) * Magnitude(hVelocity);
}

void CharacterMotor::OnControllerColliderHit(const ControllerColliderHit& hit) {
  // Skips walls and ceilings, contacts less upright than the best one in this move, and moves that
  // do not go down, so jumping up past a ledge does not count as ground.
  if (hit.normal.y <= 0 || hit.normal.y <= groundNormal.y || hit.moveDirection.y >= 0) return;
  // Resting on an edge, the contact point stays put: keep the normal it had.
  if (SqrMagnitude(hit.point - movement.lastHitPoint) > 0.001f || lastGroundNormal == Vector3::zero)
    groundNormal = hit.normal;
  else
    groundNormal = lastGroundNormal;
  movingPlatform.hitPlatform = hit.GetGameObject();
  movement.hitPoint = hit.point;
  // Touching ground ends the speed carried over from the last platform.
  movement.frameVelocity = Vector3::zero;
  ongroundtest = true;
}

Routine CharacterMotor::SubtractNewPlatformVelocity() {
  // The other modes did not add the platform's speed on leaving, so nothing is subtracted on
  // landing.
  if (!TransfersOnLeaving()) co_return;
  if (movingPlatform.newPlatform) {
    Ref<GameObject> platform = movingPlatform.activePlatform;
    // Two fixed steps are needed: the first stores the new platform's matrix and the second
    // measures its speed.
    co_await WaitForFixedUpdate{};
    co_await WaitForFixedUpdate{};
    // If the character has left this platform in the meantime, the extra frame is skipped and the
    // speed is subtracted at once.
    if (grounded && platform == movingPlatform.activePlatform) co_await NextFrame{};
  }
  // On a platform, movement is relative to it.
  movement.velocity -= movingPlatform.platformVelocity;
}

}  // namespace morkel
