// character_death.cpp: what a character's death and its hiding and showing do beyond the damage manager's
// own (the record it forgets, the items it drops, the seat it leaves).
#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/network/network_sync_object.h"
#include "game/network/score_manager.h"
#include "game/world/character_item_droper.h"
#include "game/world/item_drop_after_dead.h"

#include "game/vehicles/character_driver.h"

namespace morkel {

void CharacterSystem::OnThisThingDead() {
  // The player's backpack (the owner sends it) and, on the server, a creature's loot.
  if (CharacterItemDroper* droper = GetGameObject().GetComponent<CharacterItemDroper>()) droper->DropItem();
  if (IsServer())
    if (ItemDropAfterDead* loot = GetGameObject().GetComponent<ItemDropAfterDead>()) loot->DropItem();
  if (NetID != -1) RemoveCharacterData();
  // ---- scoring and the kill line: one of each per death, whatever the character's kind ----
  // The victim gets a death and whoever else made the last hit a point (the server applies them); a
  // player killed by another player posts one kill line on every machine.
  if (NetworkSyncObject* session = Morkel::NetworkObject()) {
    if (ScoreManager* score = session->scoreManager.Get()) {
      score->UpdatePlayerScore(NetID, 0, 1);
      if (LastHitByID != NetID) score->UpdatePlayerScore(LastHitByID, 1, 0);
      if (NetID != -1 && LastHitByID != -1 && LastHitByID != NetID) score->AddKillText(LastHitByID, NetID, "Kill");
    }
  }
  // ---- end of scoring ----
  DamageManager::OnThisThingDead();
}

void CharacterSystem::SetEnable(bool enable) {
  DamageManager::SetEnable(enable);
  // Shown or hidden, the character is on foot (hidden, its capsule stays off until it lives again).
  if (CharacterDriver* driver = GetComponent<CharacterDriver>()) driver->NoVehicle();
}

}  // namespace morkel
