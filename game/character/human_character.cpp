// human_character.cpp: the human kind's animator parameters, death, respawn and showing.
#include "game/character/human_character.h"

#include "game/character/character_inventory.h"
#include "game/character/character_kind_steps.h"
#include "game/world/character_item_droper.h"
#include "game/world/item_drop_after_dead.h"
#include "runtime/anim/anim.h"

namespace morkel {

// Feeds the animator and adds this kind's own steps around the base character's lifecycle. Apart
// from Awake, the lifecycle overrides do their own work first and then hand over to Base, so
// parameters, score and loot are settled before the base step runs. The animator is looked up
// through its reference at each use, and a missing one only skips the parameters.
MORKEL_REGISTER_COMPONENT(HumanCharacter, Receive("OnEquipChanged", &HumanCharacter::OnEquipChanged));

void HumanCharacter::Awake() {
  Base::Awake();
  // An animator assigned beforehand is kept; the search runs only for an empty reference.
  if (!animator) animator = character_kinds::FindAnimator(*this);
}

void HumanCharacter::Start() {
  if (Animator* a = animator.Get()) a->SetInteger("Shoot_Type", AttackType);
  Base::Start();
}

void HumanCharacter::Update() {
  if (Animator* a = animator.Get()) {
    a->SetInteger("BodyState", MovementIndex);
    character_kinds::AnimateCommon(*a, *this, shownHP);
  }
  Base::Update();
}

void HumanCharacter::PlayMoveAnimation(float magnitude) {
  if (Animator* a = animator.Get()) a->SetFloat("Velocity", magnitude);
}

void HumanCharacter::PlayAttackAnimation(bool attacking, int32_t attacktype) {
  Animator* a = animator.Get();
  if (!a) return;
  // The trigger fires only for a real attack, but the attack type below is written in both cases.
  if (attacking) a->SetTrigger("Shoot");
  a->SetInteger("Shoot_Type", attacktype);
}

void HumanCharacter::OnEquipChanged(int32_t type) {
  if (Animator* a = animator.Get()) a->SetInteger("Shoot_Type", type);
}

void HumanCharacter::OnKilled(int32_t killer, int32_t me, const std::string& killtype) {
  character_kinds::PostKillLine(*this, me);
  Base::OnKilled(killer, me, killtype);
}

void HumanCharacter::OnThisThingDead() {
  character_kinds::ScorePlayerDeath(*this);
  if (CharacterItemDroper* droper = GetComponent<CharacterItemDroper>()) droper->DropItem();
  // This loot is limited to the server, while the CharacterItemDroper call above runs on whichever
  // machine executes this method.
  if (IsServer())
    if (ItemDropAfterDead* loot = GetComponent<ItemDropAfterDead>()) loot->DropItem();
  Base::OnThisThingDead();
}

void HumanCharacter::OnRespawn() {
  if (CharacterInventory* items = GetComponent<CharacterInventory>()) items->SetupStarterItem();
  Base::OnRespawn();
}

void HumanCharacter::SetEnable(bool enable) {
  character_kinds::SwitchLiving(*this, enable);
  // Leaves the vehicle whether the character is being shown or hidden.
  character_kinds::LeaveVehicle(*this);
  Base::SetEnable(enable);
}

}  // namespace morkel
