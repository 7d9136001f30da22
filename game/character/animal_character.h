// animal_character.h: animals. Drives the animator ("StateAnimation", "Attacking"), stands still for
// StandAttackDuration after an attack starts, bites with an overlap attack (DoAttack, called by the
// attack clip's event; Leap and AfterAttack are event receivers that do nothing), scores its death
// (one death to itself, a point to the killer; no kill line), drops its loot on the server, and
// switches its control off while hidden. Adds nothing to the CharacterSystem state.
#pragma once

#include "game/character/character_system.h"

namespace morkel {

class Animator;

class AnimalCharacter : public CharacterSystem {
  MORKEL_COMPONENT(AnimalCharacter, CharacterSystem)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void Update() override;
  void SetEnable(bool enable) override;
  void OnThisThingDead() override;
  void PlayAttackAnimation(bool attacking, int32_t attacktype) override;
  void PlayMoveAnimation(float magnitude) override;

  // The bite: an overlap attack from the position plus DamageOffset along the forward direction × Force.
  void DoAttack();
  void Leap() {}
  void AfterAttack() {}

  static constexpr float kMovingMagnitude = 0.4f;

  float DamageDirection = 0.5f;  // the cone limit passed to the overlap test
  float Force = 70;
  float StandAttackDuration = 0.5f;
  double timeTmp = 0;  // when the last attack animation started
  Ref<Animator> animator;
  uint8_t shownHP = 0;  // the health the animator last saw
};

}  // namespace morkel
