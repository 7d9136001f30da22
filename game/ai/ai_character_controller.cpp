// ai_character_controller.cpp: the direct AI brain's frame.
#include "game/ai/ai_character_controller.h"

#include "game/character/character_motor.h"
#include "game/character/character_system.h"
#include "runtime/physics/physics.h"

namespace morkel {

// Runs a character's decisions on the server in two loops. Update chooses between hunting a target
// and wandering, and ends by sending the character to PositionTarget; FixedUpdate looks for
// obstacles ahead and sets the motor's jump input. Both stop early off the server or without a
// living character.
MORKEL_REGISTER_COMPONENT(AICharacterController);
MORKEL_NET_TABLE(AICharacterController);

namespace {
constexpr int32_t kWanderThinks = 200;     // upper bound (excluded) of a wander's thinks
constexpr int32_t kLostTargetThinks = 500;  // likewise after a target got away
}  // namespace

void AICharacterController::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("JumpRate", JumpRate);
}

void AICharacterController::Start() {
  Base::Start();
  jumpTemp = Time::Now();
}

void AICharacterController::FrontObstacleChecker() {
  CharacterSystem* own = character.Get();
  CharacterMotor* motor = own ? own->Motor.Get() : nullptr;
  if (!motor) return;
  const Transform& transform = GetTransform();
  const Vec3 origin = transform.Position() + Vector3::up * kObstacleRayHeight;
  bool blocked = false;
  GameObject& self = GetGameObject();
  // All hits are needed because the ray can meet the character's own colliders first. Comparing
  // roots also rules out colliders on its child objects.
  for (const RaycastHit& hit : Physics::RaycastAll(origin, transform.Forward(), kObstacleReach)) {
    Collider* collider = hit.collider.Get();
    if (collider && &collider->GetGameObject().Root() != &self.Root()) {
      blocked = true;
      break;
    }
  }
  if (!blocked) {
    motor->inputJump = false;
    return;
  }
  const double now = Time::Now();
  // Blocked checks jump only after a random wait: a draw of 15 gives 1.5 s before the next jump, a
  // draw of 0 allows it at the next check.
  if (now >= jumpTemp + jumpTime) {
    motor->inputJump = true;
    jumpTime = static_cast<float>(Random::Current().Range(0, JumpRate)) * 0.1f;
    jumpTemp = now;
  } else {
    motor->inputJump = false;
  }
}

bool AICharacterController::ObstacleCheckDue(double now) const {
  const CharacterSystem* own = character.Get();
  const CharacterMotor* motor = own ? own->Motor.Get() : nullptr;
  if (!motor) return false;
  const bool walking = SqrMagnitude(motor->inputMoveDirection) > 0 || ObjectTarget;
  // A negative obstacleCheckTemp means no check has been timed yet, so the first is due at once.
  return walking && (obstacleCheckTemp < 0 || now >= obstacleCheckTemp + kObstacleCheckInterval);
}

void AICharacterController::FixedUpdate() {
  if (!IsServer()) return;
  CharacterSystem* own = LivingCharacter();
  if (!own) return;
  const double now = Time::Now();
  if (ObstacleCheckDue(now)) {
    obstacleCheckTemp = now;
    FrontObstacleChecker();
  } else if (CharacterMotor* motor = own->Motor.Get()) {
    // Clearing the input between checks keeps a jump request from lasting beyond the physics step
    // that made it.
    motor->inputJump = false;
  }
}

void AICharacterController::Update() {
  // Comes before the server test, so clients run it too.
  IdleSoundStep();
  if (!IsServer()) return;
  CharacterSystem* own = LivingCharacter();
  if (!own) return;
  own->isServerControl = true;
  DistanceAttack = own->PrimaryWeaponDistance;

  const auto frame = static_cast<float>(Time::DeltaTime());
  const Vec3 position = GetTransform().Position();
  // Measured to PositionTarget as it stood before this frame's refresh below, so the range tests
  // use that earlier position.
  const float dist = Distance(PositionTarget, position);
  targetDirectiom = PositionTarget - position;
  TurningStep(frame);

  if (!ObjectTarget) {
    TargetSearch();
    StartWandering(kWanderThinks);
    MoodStep(false);
  } else {
    PositionTarget = ObjectTarget->GetTransform().Position();
    MoodStep(true);
    // With an attack range of 2 and DistanceMoveTo of 20, a target at 10 is followed and one at 25
    // is given up for a longer wander.
    if (dist <= DistanceAttack) {
      if (aiState == 0 || BrutalMode) Attack(targetDirectiom);
    } else if (dist <= DistanceMoveTo) {
      TurningStep(frame);
    } else {
      ObjectTarget = nullptr;
      StartWandering(kLostTargetThinks);
    }
    DropDeadTarget();
  }
  own->MoveToPosition(PositionTarget);
}

}  // namespace morkel
