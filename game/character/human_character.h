// human_character.h: human-shaped characters that are not players (the zombie). Drives the animator
// ("BodyState", "Velocity", "Shoot", "Shoot_Type", the held item's kind on "OnEquipChanged"), scores
// its death as a player kind does, drops its loot on the server, gets its starter items again at a
// respawn, and switches its control off while hidden. Without an animator it still moves and
// synchronizes. Adds nothing to the CharacterSystem state.
#pragma once

#include "game/character/character_system.h"

namespace morkel {

class Animator;

class HumanCharacter : public CharacterSystem {
  MORKEL_COMPONENT(HumanCharacter, CharacterSystem)
 public:
  void Awake() override;
  void Start() override;
  void Update() override;
  void SetEnable(bool enable) override;
  void OnKilled(int32_t killer, int32_t me, const std::string& killtype) override;
  void OnThisThingDead() override;
  void OnRespawn() override;
  void PlayAttackAnimation(bool attacking, int32_t attacktype) override;
  void PlayMoveAnimation(float magnitude) override;
  // "OnEquipChanged": the equipped item's animation kind.
  void OnEquipChanged(int32_t type);

  Ref<Animator> animator;
  uint8_t shownHP = 0;  // the health the animator last saw
};

}  // namespace morkel
