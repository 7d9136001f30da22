// animal_character.cpp: the animal kind's animator parameters, its bite, death and showing.
#include "game/character/animal_character.h"

#include "game/character/character_kind_steps.h"
#include "game/network/score_manager.h"
#include "game/world/item_drop_after_dead.h"
#include "runtime/anim/anim.h"

namespace morkel {

// PlayAttackAnimation only starts the animation; the damage is dealt in DoAttack, which is
// registered here to be received by name. Renaming a string breaks that link without a compile
// error.
MORKEL_REGISTER_COMPONENT(AnimalCharacter, Receive("DoAttack", &AnimalCharacter::DoAttack),
                          Receive("Leap", &AnimalCharacter::Leap),
                          Receive("AfterAttack", &AnimalCharacter::AfterAttack));

void AnimalCharacter::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("DamageDirection", DamageDirection);
  v.Field("Force", Force);
  v.Field("StandAttackDuration", StandAttackDuration);
}

void AnimalCharacter::Awake() {
  Base::Awake();
  // An animator that is already set is kept.
  if (!animator) animator = character_kinds::FindAnimator(*this);
}

void AnimalCharacter::Update() {
  // Ends the hold that PlayAttackAnimation starts by setting the multiplier to 0. With timeTmp 10
  // and a duration of 0.5, it returns to 1 on the first update after 10.5.
  if (Time::Now() > timeTmp + StandAttackDuration) spdMovAtkMult = 1;
  if (Animator* a = animator.Get()) character_kinds::AnimateCommon(*a, *this, shownHP);
  Base::Update();
}

void AnimalCharacter::PlayMoveAnimation(float magnitude) {
  if (Animator* a = animator.Get()) {
    a->SetInteger("StateAnimation", magnitude > kMovingMagnitude ? 1 : 0);
    character_kinds::AnimateVelocity(*a, magnitude);
  }
}

void AnimalCharacter::PlayAttackAnimation(bool attacking, int32_t attacktype) {
  Animator* a = animator.Get();
  // Without an animator neither the trigger nor the hold happens, but the base call below still
  // runs. A further attack during the hold restarts its time.
  if (a && attacking) {
    a->SetTrigger("Attacking");
    spdMovAtkMult = 0;
    timeTmp = Time::Now();
  }
  Base::PlayAttackAnimation(attacking, attacktype);
}

void AnimalCharacter::DoAttack() {
  Transform& transform = GetTransform();
  // DamageOffset is added along the world axes and doesn't turn with the animal; only the force
  // follows its forward direction.
  DoOverlapDamage(transform.Position() + DamageOffset, transform.Forward() * Force, Damage, DamageLength,
                  DamageDirection, NetID, Team);
}

void AnimalCharacter::OnThisThingDead() {
  // A NetID of -1 has no character data to remove.
  if (NetID != -1) RemoveCharacterData();
  if (ScoreManager* scores = character_kinds::Scores()) {
    character_kinds::AddDead(*scores, 1, NetID);
    // The death is counted in any case, but a last hit by the animal itself earns no score.
    if (LastHitByID != NetID) character_kinds::AddScore(*scores, 1, LastHitByID);
  }
  // Only the server drops the loot, so that clients don't each drop their own.
  if (IsServer())
    if (ItemDropAfterDead* loot = GetComponent<ItemDropAfterDead>()) loot->DropItem();
  Base::OnThisThingDead();
}

void AnimalCharacter::SetEnable(bool enable) {
  character_kinds::SwitchLiving(*this, enable);
  // Runs when enabling as well as when disabling.
  character_kinds::LeaveVehicle(*this);
  Base::SetEnable(enable);
}

}  // namespace morkel
