// item_weapon_equipment.h: the equipment models with an effect of their own. A weapon model, held on
// the PrimaryUse point, shows and sounds the shots of its holder on the machines that do not own the
// character: the inventory forwards each remote shot to it, so every machine sees the flash and hears
// the shot. A toggle model (a torch) switches one of its objects on or off.
#pragma once

#include "game/items/item_equipment.h"

#include <string>
#include <vector>

namespace morkel {

class AudioSource;
class CharacterSystem;

class ItemWeaponEquipment : public ItemEquipment {
  MORKEL_COMPONENT(ItemWeaponEquipment, ItemEquipment)
 public:
  void VisitFields(FieldVisitor& v) override;
  // Finds the holder and the audio source; the holder's hit sounds := DamageSound.
  void Start() override;

  // Plays SoundFire and spawns MuzzleFX at EffectPoint (at the model when it has none) with the
  // model's rotation, for kMuzzleFXLifeTime seconds.
  void Action() override;
  // A remote shot of the holder: the same sound and flash.
  void Action(Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed) override;

  static constexpr double kMuzzleFXLifeTime = 2;

  Ref<CharacterSystem> character;
  Ref<GameObject> MuzzleFX;
  Ref<AudioSource> audioSource;
  std::string SoundFire;
  std::vector<std::string> DamageSound;
};

class ItemToggleEquipment : public ItemEquipment {
  MORKEL_COMPONENT(ItemToggleEquipment, ItemEquipment)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;  // as the weapon model's

  using ItemEquipment::Action;
  // Plays SoundFire and sets ItemToggle active as IsActive says.
  void Action() override;

  Ref<CharacterSystem> character;
  Ref<GameObject> ItemToggle;
  bool IsActive = false;
  Ref<AudioSource> audioSource;
  std::string SoundFire;
  std::vector<std::string> DamageSound;
};

// Marks an object of an attachment point's effects; it has no state and no steps.
class StickerEffect : public Component {
  MORKEL_COMPONENT(StickerEffect, Component)
};

// Marks a weapon's effect object.
class WeaponEffect : public StickerEffect {
  MORKEL_COMPONENT(WeaponEffect, StickerEffect)
};

}  // namespace morkel
