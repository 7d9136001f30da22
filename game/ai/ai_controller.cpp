// ai_controller.cpp: the target search, mood, wandering, turning, attack and idle sound steps the AI
// controllers share.
#include "game/ai/ai_controller.h"

#include "game/ai/ai_manager.h"
#include "game/character/character_system.h"
#include "game/core/morkel.h"

#include <cmath>
#include <limits>

namespace morkel {

// These steps share the fields of the controller: TargetSearch fills ObjectTarget, StartWandering
// fills PositionTarget, and MoodStep counts aiTime down and rolls aiState. The derived controller
// decides the order of the calls and keeps targetDirectiom current, which TurningStep reads. Its
// own Start has to call this one before any step runs, because the attack and sound steps need the
// character and the clocks set here.
MORKEL_DEFINE_MESSAGES(AIController);
MORKEL_NET_TABLE(AIController);

void AIController::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("TargetTag", TargetTag);
  v.Field("DistanceAttack", DistanceAttack);
  v.Field("DistanceMoveTo", DistanceMoveTo);
  v.Field("TurnSpeed", TurnSpeed);
  v.Field("BrutalMode", BrutalMode);
  v.Field("RushMode", RushMode);
  v.Field("PatrolRange", PatrolRange);
  v.Field("AttackDelay", AttackDelay);
  v.Field("IdleSoundDelay", IdleSoundDelay);
}

void AIController::Start() {
  character = GetComponent<CharacterSystem>();
  positionTemp = GetTransform().Position();
  aiState = 0;
  const double now = Time::Now();
  attackTemp = now;
  soundTime = now;
  // The random first pause keeps characters created together from sounding at the same moment.
  soundTimeDuration = Random::Current().Range(0.0f, IdleSoundDelay);
  if (CharacterSystem* own = character.Get()) own->SetNetID(-1);
}

CharacterSystem* AIController::LivingCharacter() const {
  CharacterSystem* own = character.Get();
  return own && own->IsAlive ? own : nullptr;
}

void AIController::IdleSoundStep() {
  CharacterSystem* own = character.Get();
  if (!own) return;
  const double now = Time::Now();
  if (!(now > soundTime + soundTimeDuration)) return;
  own->PlayIdleSound();
  soundTimeDuration = Random::Current().Range(0.0f, IdleSoundDelay);
  soundTime = now;
}

Quat AIController::TurnStep(Quat current, Vec3 direction, float turnSpeed, float seconds) {
  const Vec3 flat(direction.x, 0, direction.z);
  // A direction shorter than about 1e-5 on the ground plane gives LookRotation no heading to work
  // with.
  if (SqrMagnitude(flat) < 1e-10f || seconds <= 0) return current;
  // With turnSpeed 10, one step of 0.1 s closes about 63% of the angle; two steps of 0.05 s close
  // 39% of what is left each time, which comes to the same 63%.
  const float share = 1 - std::exp(-std::max(0.0f, turnSpeed) * seconds);
  return Slerp(current, LookRotation(flat), share);
}

void AIController::TurningStep(float seconds) {
  if (targetDirectiom == Vector3::zero) return;
  Transform& transform = GetTransform();
  transform.SetRotation(TurnStep(transform.Rotation(), targetDirectiom, TurnSpeed, seconds));
}

void AIController::TargetSearch() {
  AIManager* manager = Morkel::aiManager();
  if (!manager) return;
  const Vec3 position = GetTransform().Position();
  float best = std::numeric_limits<float>::max();
  for (const std::string& tag : TargetTag) {
    TargetCollector* collector = manager->FindTargetTag(tag);
    // The first request for a tag answers nullptr, so that tag is passed over in this search and
    // counts from a later one.
    if (!collector || collector->Targets.empty()) continue;
    for (const Ref<GameObject>& entry : collector->Targets) {
      GameObject* candidate = entry.Get();
      if (!candidate) continue;
      const float d = Distance(candidate->GetTransform().Position(), position);
      const bool inRange = d <= DistanceMoveTo || d <= DistanceAttack || RushMode;
      // best runs on across all tags, so the nearest object wins whatever the order of TargetTag;
      // at equal distance the later one does. The current target is skipped, and stays if nothing
      // else qualifies.
      if (!(d <= best && inRange && ObjectTarget.Get() != candidate)) continue;
      // Only a candidate nearer than the best so far is asked whether it lives (a component lookup).
      auto* damage = candidate->GetComponent<DamageManager>();
      if (damage && damage->IsAlive) {
        ObjectTarget = candidate;
        best = d;
      }
    }
  }
}

Vec3 AIController::NewWanderPoint() {
  Random& random = Random::Current();
  return positionTemp + Vec3(random.Range(-PatrolRange, PatrolRange), 0, random.Range(-PatrolRange, PatrolRange));
}

void AIController::MoodStep(bool chasing) {
  // With aiTime 10, ten calls count down and the eleventh rolls.
  if (aiTime > 0) {
    --aiTime;
    return;
  }
  Random& random = Random::Current();
  aiState = random.Range(0, 4);
  aiTime = random.Range(10, chasing ? 100 : 200);
}

void AIController::StartWandering(int32_t thinksUpTo) {
  if (aiState != 0) return;
  // Leaving mood 0 at once keeps the next think from replacing the point just chosen.
  aiState = 1;
  aiTime = Random::Current().Range(10, thinksUpTo);
  PositionTarget = NewWanderPoint();
}

void AIController::DropDeadTarget() {
  GameObject* target = ObjectTarget.Get();
  if (!target) return;
  auto* damage = target->GetComponent<DamageManager>();
  if (damage && !damage->IsAlive) ObjectTarget = nullptr;
}

void AIController::Attack(Vec3) {
  CharacterSystem* own = character.Get();
  if (!own) return;
  const double now = Time::Now();
  // Start sets attackTemp to its own time, so the first attack waits for the delay too.
  if (!(now > attackTemp + AttackDelay)) return;
  own->DoDamage();
  own->AttackAnimation();
  attackTemp = now;
}

// Subtracting in double before narrowing keeps short spans exact when the clock has grown large.
float AIController::Seconds(double since) const { return static_cast<float>(Time::Now() - since); }

}  // namespace morkel
