// player_character.h: the players' characters. Drives the character's animator ("UpperState",
// "LowerState", "Shoot", "Shoot_Type"), scores its own death (one death to itself, one point to the
// killer who is not itself), posts the kill line of a kill by another player, leaves its backpack, and
// is never destroyed at death (it respawns). A player without an animator still moves and synchronizes.
//
// Wire: after the CharacterSystem block, in the full state `CameraRotation` (a rotation); in an update
// its own dirty mask (packed) then `CameraRotation` when bit 4 is set. Bit 4 is the damage manager's
// UserName bit: nothing assigns CameraRotation, so it travels only at spawn and with a name change.
#pragma once

#include "game/character/character_system.h"

namespace morkel {

class Animator;

class PlayerCharacter : public CharacterSystem {
  MORKEL_COMPONENT(PlayerCharacter, CharacterSystem)
  MORKEL_NETWORKED(PlayerCharacter)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnThisThingDead() override;
  void OnKilled(int32_t killer, int32_t me, const std::string& killtype) override;
  // Shown or hidden, the character is on foot.
  void SetEnable(bool enable) override;
  void PlayAttackAnimation(bool attacking, int32_t attacktype) override;
  void PlayMoveAnimation(float magnitude) override;

  static constexpr float kMovingMagnitude = 0.4f;  // above it the legs walk

  bool ToggleFlashlight = false;
  Quat CameraRotation = Quat(0, 0, 0, 0);
  Ref<Animator> animator;
  uint8_t shownHP = 0;  // the health the animator last saw
};

}  // namespace morkel
