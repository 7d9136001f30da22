// character_death.cpp: what a character's death and its hiding and showing do beyond the damage manager's
// own (the record it forgets, the items it drops, the seat it leaves).
#include "game/character/character_system.h"

#include "game/vehicles/character_driver.h"

namespace morkel {

void CharacterSystem::OnThisThingDead() { DamageManager::OnThisThingDead(); }

void CharacterSystem::SetEnable(bool enable) {
  DamageManager::SetEnable(enable);
  // Shown or hidden, the character is on foot (hidden, its capsule stays off until it lives again).
  if (CharacterDriver* driver = GetComponent<CharacterDriver>()) driver->NoVehicle();
}

}  // namespace morkel
