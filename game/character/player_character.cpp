// player_character.cpp: the player kind's animator parameters, death and showing.
#include "game/character/player_character.h"

#include "game/character/character_kind_steps.h"
#include "game/world/character_item_droper.h"
#include "runtime/anim/anim.h"

namespace morkel {

// Layers the player's animation, scoring and item drop over the base character. Awake finds the
// animator, Start sets the initial attack type, and Update refreshes the body parameters before
// the base update. Movement and attack calls write their own parameters as they come. Death and
// kill handling do the player's part before passing to Base.
MORKEL_REGISTER_COMPONENT(PlayerCharacter);

MORKEL_NET_TABLE(PlayerCharacter, NetSync("CameraRotation", &PlayerCharacter::CameraRotation).OnBit(4));

void PlayerCharacter::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("ToggleFlashlight", ToggleFlashlight);
}

void PlayerCharacter::Awake() {
  Base::Awake();
  // Searches only when no animator was assigned beforehand.
  if (!animator) animator = character_kinds::FindAnimator(*this);
}

void PlayerCharacter::Start() {
  // Overrides any configured value, and does so before Base::Start runs.
  DestroyOnDead = false;
  if (Animator* a = animator.Get()) a->SetInteger("Shoot_Type", AttackType);
  Base::Start();
}

void PlayerCharacter::Update() {
  if (Animator* a = animator.Get()) {
    // The upper body state is constant; only the lower body switches with movement.
    a->SetInteger("UpperState", 1);
    // Beyond the player's own parameters, its body shows the body state (crouched, prone) and the fall.
    if (a->HasParameter("BodyState")) a->SetInteger("BodyState", MovementIndex);
    character_kinds::AnimateCommon(*a, *this, shownHP);
  }
  Base::Update();
}

void PlayerCharacter::PlayMoveAnimation(float magnitude) {
  if (Animator* a = animator.Get()) {
    // The comparison is strict: 0.4 itself still counts as standing, 0.5 walks.
    a->SetInteger("LowerState", magnitude > kMovingMagnitude ? 1 : 0);
    character_kinds::AnimateVelocity(*a, magnitude);
  }
}

void PlayerCharacter::PlayAttackAnimation(bool attacking, int32_t attacktype) {
  Animator* a = animator.Get();
  if (!a) return;
  // Only an actual attack pulls the trigger; the type is updated either way.
  if (attacking) a->SetTrigger("Shoot");
  a->SetInteger("Shoot_Type", attacktype);
}

void PlayerCharacter::OnThisThingDead() {
  character_kinds::ScorePlayerDeath(*this);
  // The dropper is optional; a character without one goes straight on to the base death handling.
  if (CharacterItemDroper* droper = GetComponent<CharacterItemDroper>()) droper->DropItem();
  Base::OnThisThingDead();
}

void PlayerCharacter::OnKilled(int32_t killer, int32_t me, const std::string& killtype) {
  character_kinds::PostKillLine(*this, me);
  Base::OnKilled(killer, me, killtype);
}

void PlayerCharacter::SetEnable(bool enable) {
  character_kinds::LeaveVehicle(*this);
  Base::SetEnable(enable);
}

}  // namespace morkel
