// morkel_manager.cpp: filling the locator's slots from the loaded scenes.
#include "game/core/morkel_manager.h"

#include "game/ai/ai_manager.h"
#include "game/character/character_manager.h"
#include "game/core/game_manager.h"
#include "game/core/level_manager.h"
#include "game/core/morkel.h"
#include "game/items/item_crafter_manager.h"
#include "game/items/item_manager.h"
#include "game/network/game_network.h"
#include "game/network/player_manager.h"
#include "game/save/player_save.h"
#include "game/ui/player_hud_canvas.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(MorkelManager);

void MorkelManager::Awake() {
  // Every slot is overwritten, also with "empty": a manager that this scene lacks leaves its slot empty
  // even when an earlier scene had one, and the managers that survived the load are found again.
  MorkelSlots& slots = Morkel::Slots();
  slots.gameNetwork = FindObjectOfType<GameNetwork>();
  slots.gameManager = FindObjectOfType<GameManager>();
  slots.characterManager = FindObjectOfType<CharacterManager>();
  slots.itemManager = FindObjectOfType<ItemManager>();
  slots.itemCraftManager = FindObjectOfType<ItemCrafterManager>();
  slots.playerManager = FindObjectOfType<PlayerManager>();
  slots.playerSave = FindObjectOfType<PlayerSave>();
  slots.levelManager = FindObjectOfType<LevelManager>();
  slots.aiManager = FindObjectOfType<AIManager>();
  slots.Hud = FindObjectOfType<PlayerHUDCanvas>();
  slots.GameKeyVersion = MORKEL_VERSION;
}

}  // namespace morkel
