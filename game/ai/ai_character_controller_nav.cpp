// ai_character_controller_nav.cpp: the navigating AI brain: its thinks and the frame's walk.
#include "game/ai/ai_character_controller_nav.h"

#include "game/ai/ai_manager.h"
#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "runtime/nav/nav_agent.h"

#include <algorithm>

namespace morkel {

// Choosing and carrying out are split: Think picks the target, the destination and the heading,
// and the frames in between only act on them. Think leaves its heading in targetDirectiom for
// TurningStep and its destination with the agent, whose desired velocity goes to the character's
// Move. Start has to run first, since it finds the character and the agent. Without an agent the
// character still turns and attacks but stands still.
MORKEL_REGISTER_COMPONENT(AICharacterControllerNav);
MORKEL_NET_TABLE(AICharacterControllerNav);

namespace {
constexpr int32_t kWanderThinks = 200;
constexpr int32_t kLostTargetThinks = 500;
constexpr int kPriorities = 100;  // avoidance priorities 0 to 99
}  // namespace

void AICharacterControllerNav::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("AIUpdateRate", AIUpdateRate);
  v.Field("SyncDistance", SyncDistance);
}

void AICharacterControllerNav::Start() {
  Base::Start();
  navAgent = GetComponent<NavMeshAgent>();
  if (NavMeshAgent* agent = navAgent.Get()) agent->SetAvoidancePriority(Random::Current().Range(0, kPriorities));
}

void AICharacterControllerNav::Update() {
  IdleSoundStep();
  if (!IsServer()) return;
  CharacterSystem* own = LivingCharacter();
  NavMeshAgent* agent = navAgent.Get();
  if (!own) {
    // A dead body walks no further.
    if (CharacterSystem* body = character.Get()) body->Move(Vector3::zero);
    if (agent) agent->Stop();
    return;
  }
  own->isServerControl = true;
  const double now = Time::Now();
  // A rate of 0 or less stops the thinking and keeps the division valid. At 8 a think comes once
  // more than 0.125 s have passed; a long frame gives one think, not several, because timeTmp
  // takes the current time.
  if (AIUpdateRate > 0 && now > timeTmp + 1.0 / AIUpdateRate) {
    timeTmp = now;
    Think();
  }
  TurningStep(static_cast<float>(Time::DeltaTime()));
  own->Move(agent ? agent->DesiredVelocity() : Vector3::zero);
}

void AICharacterControllerNav::Think() {
  CharacterSystem* own = character.Get();
  if (!own) return;
  const Vec3 position = GetTransform().Position();
  if (AIManager* manager = Morkel::aiManager()) own->isSeeAround = manager->IsPlayerAround(position, SyncDistance);
  targetDirectiom = PositionTarget - position;
  NavMeshAgent* agent = navAgent.Get();

  if (!ObjectTarget) {
    TargetSearch();
    // This runs before MoodStep, so a mood 0 rolled there is used up by the next think. A target
    // just found by TargetSearch is likewise followed from the next think on.
    StartWandering(kWanderThinks);
    MoodStep(false);
  } else {
    PositionTarget = ObjectTarget->GetTransform().Position();
    const float d = Distance(PositionTarget, position);
    targetDirectiom = Normalized(PositionTarget - position);
    MoodStep(true);
    if (d <= DistanceAttack - kStopShort) {
      if (aiState == 0 || BrutalMode) Attack(targetDirectiom);
      if (agent) {
        agent->Stop();
        agent->ResetPath();
      }
    } else if (d > DistanceMoveTo) {
      // PositionTarget keeps the place where the target was last measured. Mood 1 holds off a new
      // wander point, so the character first walks on to that place.
      ObjectTarget = nullptr;
      if (aiState == 0) {
        aiState = 1;
        aiTime = Random::Current().Range(10, kLostTargetThinks);
      }
    }
    DropDeadTarget();
  }
  if (!agent) return;
  agent->SetStoppingDistance(std::max(0.0f, DistanceAttack - kStopShort));
  // A path to (nearly) the same point is kept: planning is what a think costs most.
  const bool samePath = agent->HasPath() && !agent->IsStopped() &&
                        Distance(agent->Destination(), PositionTarget) < kReplanDistance;
  if (!samePath) agent->SetDestination(PositionTarget);
  agent->SetSpeed(own->GetCurrentMoveSpeed());
}

}  // namespace morkel
