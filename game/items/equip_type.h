// equip_type.h: the kinds of attachment points and of equipment models.
#pragma once

#include <cstdint>

namespace morkel {

enum class EquipType : int32_t {
  None = 0,
  PrimaryUse = 1,    // shows the model of the item held in the hands, as others see it
  Head = 2,
  Armor = 3,         // body armour
  BackPack = 4,
  Foot = 5,
  FPSItemView = 6,   // holds the first-person view of the held item
  PrimaryGun = 7,
  SecondaryGun = 8,
  MeleeWeapon = 9,
  Grenade = 10,
  Use = 11,
};

}  // namespace morkel
