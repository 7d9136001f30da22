// item_weapon_equipment.cpp: the weapon and toggle models' sound, flash and switch.
#include "game/items/item_weapon_equipment.h"

#include "game/character/character_system.h"
#include "game/character/fps_controller.h"
#include "game/items/item_data.h"
#include "game/items/view_holder.h"
#include "runtime/audio/audio.h"

namespace morkel {

// Gives held models their effects: Start looks up the holder and the audio source, and Action uses
// what it found. Weapon and toggle models share the sound step, then differ: one spawns a
// short-lived flash, the other sets an object's active state.
MORKEL_REGISTER_COMPONENT(ItemWeaponEquipment);
MORKEL_REGISTER_COMPONENT(ItemToggleEquipment);
MORKEL_REGISTER_COMPONENT(StickerEffect);
MORKEL_REGISTER_COMPONENT(WeaponEffect);

void ItemWeaponEquipment::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("MuzzleFX", MuzzleFX);
  v.Field("SoundFire", SoundFire);
  v.Field("DamageSound", DamageSound);
}

void ItemWeaponEquipment::Start() {
  character = FindHolderCharacter(*this, false);
  audioSource = GetComponent<AudioSource>();
  // Overwrites the holder's list, so the model that started last decides the hit sounds.
  if (CharacterSystem* holder = character.Get()) holder->DamageSound = DamageSound;
}

void ItemWeaponEquipment::Action() {
  // Comes before the flash check, so a model without MuzzleFX still sounds.
  PlayOnce(audioSource.Get(), SoundFire);
  GameObject* flash = MuzzleFX.Get();
  if (!flash) return;
  Transform& point = EffectPoint ? EffectPoint->GetTransform() : GetTransform();
  GameObject& copy = Instantiate(*flash, point.Position(), GetTransform().Rotation());
  // Each shot has its own copy and timer; shots half a second apart leave about four copies alive
  // at once.
  Destroy(&copy, kMuzzleFXLifeTime);
}

// The shot's direction, count, spread and seed do not alter the effect.
void ItemWeaponEquipment::Action(Vec3, uint8_t, uint8_t, uint8_t) { Action(); }

void ItemToggleEquipment::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("ItemToggle", ItemToggle);
  v.Field("IsActive", IsActive);
  v.Field("SoundFire", SoundFire);
  v.Field("DamageSound", DamageSound);
}

void ItemToggleEquipment::Start() {
  character = FindHolderCharacter(*this, false);
  audioSource = GetComponent<AudioSource>();
  if (CharacterSystem* holder = character.Get()) holder->DamageSound = DamageSound;
}

void ItemToggleEquipment::Action() {
  PlayOnce(audioSource.Get(), SoundFire);
  // Applies IsActive without flipping it, so repeated calls leave the object in the same state.
  if (GameObject* toggle = ItemToggle.Get()) toggle->SetActive(IsActive);
}

}  // namespace morkel
