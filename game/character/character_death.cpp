// character_death.cpp: what a character's death and its hiding and showing do beyond the damage manager's
// own (the record it forgets, the items it drops, the seat it leaves).
#include "game/character/character_system.h"

namespace morkel {

void CharacterSystem::OnThisThingDead() {
  if (NetID != -1) RemoveCharacterData();
  DamageManager::OnThisThingDead();
}

void CharacterSystem::SetEnable(bool enable) { DamageManager::SetEnable(enable); }

}  // namespace morkel
