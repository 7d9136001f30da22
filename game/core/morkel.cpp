// morkel.cpp: the service locator's slots, per runtime.
#include "game/core/morkel.h"

#include "game/ai/ai_manager.h"
#include "game/character/character_manager.h"
#include "game/core/game_manager.h"
#include "game/core/level_manager.h"
#include "game/items/item_crafter_manager.h"
#include "game/items/item_manager.h"
#include "game/network/game_network.h"
#include "game/network/network_sync_object.h"
#include "game/network/player_manager.h"
#include "game/save/player_save.h"
#include "game/ui/player_hud_canvas.h"

namespace morkel {

// Hands out the managers of the runtime being stepped. Each accessor goes through Slots, which
// fetches that runtime's own MorkelSlots, so simulated machines do not share managers. The manager
// accessors just read what MorkelManager stored in Awake and return null for an empty slot,
// whereas NetworkObject also searches the scenes and keeps what it finds.
MorkelSlots& Morkel::Slots() { return Runtime::Current().Service<MorkelSlots>(); }

AIManager* Morkel::aiManager() { return Slots().aiManager.Get(); }
GameNetwork* Morkel::gameNetwork() { return Slots().gameNetwork.Get(); }
GameManager* Morkel::gameManager() { return Slots().gameManager.Get(); }
CharacterManager* Morkel::characterManager() { return Slots().characterManager.Get(); }
ItemManager* Morkel::itemManager() { return Slots().itemManager.Get(); }
ItemCrafterManager* Morkel::itemCraftManager() { return Slots().itemCraftManager.Get(); }
PlayerManager* Morkel::playerManager() { return Slots().playerManager.Get(); }
PlayerSave* Morkel::playerSave() { return Slots().playerSave.Get(); }
LevelManager* Morkel::levelManager() { return Slots().levelManager.Get(); }
PlayerHUDCanvas* Morkel::Hud() { return Slots().Hud.Get(); }

NetworkSyncObject* Morkel::NetworkObject() {
  MorkelSlots& slots = Slots();
  // A destroyed object reads as null here, which leads to a new search.
  if (NetworkSyncObject* live = slots.NetworkGameplay.Get()) return live;
  // If nothing is found the slot stays empty, and the next call searches again.
  slots.NetworkGameplay = FindObjectOfType<NetworkSyncObject>();
  return slots.NetworkGameplay.Get();
}

}  // namespace morkel
