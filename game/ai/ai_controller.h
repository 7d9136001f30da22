// ai_controller.h: what the two brains of an AI character (zombie, animal) share: the target search
// over the AI registry, the mood counter, wandering round the start point, turning towards the point
// walked to, the rate-limited attack through the character's own attack and the idle sounds.
//
// An AI character is a CharacterSystem of no player (NetID -1) with one controller beside it. Only the
// server thinks and moves it; every machine plays its idle sounds; its movements, attacks and damage
// reach clients through the character's own protocol. The controllers have no synchronized state and
// no messages.
//
// Turning is a rate: each step closes the share 1 - exp(-TurnSpeed x seconds) of the angle left
// towards the heading wanted, so a character turns by the same angle in a second at any frame rate.
//
// Movement speeds: an AI template gives its motor full speeds of 1, so its body state speeds (and the
// navigation agent's speed taken from them) are metres a second and the agent's wanted velocity is the
// motor's input as it is.
#pragma once

#include "runtime/net/net.h"

#include <cstdint>
#include <string>
#include <vector>

namespace morkel {

class CharacterSystem;

class AIController : public NetworkBehaviour {
  MORKEL_ABSTRACT_COMPONENT(AIController, NetworkBehaviour)
  MORKEL_NETWORKED(AIController)
 public:
  void VisitFields(FieldVisitor& v) override;
  // Finds the character, takes the start point as the centre of wandering, starts the attack and
  // sound clocks and gives the character NetID -1 (no entry in the players registry).
  void Start() override;

  // Attacks now when AttackDelay has passed since the last attack (the direction is not used): the
  // character's own attack, then its attack animation.
  void Attack(Vec3 direction);
  void AIDoAttack() { Attack(Vector3::zero); }

  // `current` turned towards the heading of `direction` (its yaw only) for `seconds` at `turnSpeed`:
  // the share 1 - exp(-turnSpeed x seconds) of the angle left. A direction straight up or down
  // leaves it as it is.
  static Quat TurnStep(Quat current, Vec3 direction, float turnSpeed, float seconds);

  std::vector<std::string> TargetTag{"Player"};
  Ref<GameObject> ObjectTarget;
  Vec3 PositionTarget{0, 0, 0};
  Ref<CharacterSystem> character;
  float DistanceAttack = 2;
  float DistanceMoveTo = 20;
  float TurnSpeed = 10;
  bool BrutalMode = false;  // attack whenever in range, whatever the mood
  bool RushMode = false;    // accept targets at any distance
  float PatrolRange = 10;
  Vec3 positionTemp{0, 0, 0};  // centre of wandering
  int32_t aiTime = 0;          // thinks left until the mood is rolled again
  int32_t aiState = 0;         // mood 0 to 3; 0 allows attacking and choosing a new wander point
  double attackTemp = 0;
  float AttackDelay = 0.5f;
  float IdleSoundDelay = 10;
  double soundTime = 0;
  float soundTimeDuration = 0;
  Vec3 targetDirectiom{0, 0, 0};  // from the character to PositionTarget

 protected:
  // The living character on this object, or nullptr.
  CharacterSystem* LivingCharacter() const;
  // Plays an idle sound when its pause is over (every machine).
  void IdleSoundStep();
  // Turns the object towards targetDirectiom for `seconds`.
  void TurningStep(float seconds);
  // Takes the nearest living object carrying one of TargetTag within range as ObjectTarget.
  void TargetSearch();
  // positionTemp plus a random point of the square of half-width PatrolRange.
  Vec3 NewWanderPoint();
  // Counts one think; rolls a new mood when the count runs out.
  void MoodStep(bool chasing);
  // Wandering and in mood 0: mood 1 for a while and a new wander point.
  void StartWandering(int32_t thinksUpTo);
  // Drops ObjectTarget when it has a damage manager that is not alive.
  void DropDeadTarget();
  float Seconds(double since) const;
};

}  // namespace morkel
