// morkel.h: the service locator through which every part of the game reaches the managers. Its slots
// belong to the runtime being stepped (each simulated machine has its own) and are filled by the
// scene's MorkelManager when it is created. A slot is empty when its scene holds no such manager; a slot
// whose manager has been destroyed reads as empty too. Every user tests a slot before using it.
#pragma once

#include "runtime/core/core.h"

#include <string>

namespace morkel {

class AIManager;
class CharacterManager;
class GameManager;
class GameNetwork;
class ItemCrafterManager;
class ItemManager;
class LevelManager;
class NetworkSyncObject;
class PlayerHUDCanvas;
class PlayerManager;
class PlayerSave;

// The slots, in their declared order, for one runtime.
struct MorkelSlots : Facility {
  explicit MorkelSlots(Runtime&) {}
  Ref<AIManager> aiManager;
  Ref<GameNetwork> gameNetwork;
  Ref<GameManager> gameManager;
  Ref<CharacterManager> characterManager;
  Ref<ItemManager> itemManager;
  Ref<ItemCrafterManager> itemCraftManager;
  Ref<PlayerManager> playerManager;
  Ref<PlayerSave> playerSave;
  Ref<LevelManager> levelManager;
  Ref<PlayerHUDCanvas> Hud;
  std::string GameKeyVersion;
  bool IsOnline = false;
  Ref<NetworkSyncObject> NetworkGameplay;
};

class Morkel {
 public:
  static MorkelSlots& Slots();

  // Each returns the manager, or nullptr when the slot is empty or its manager is gone.
  static AIManager* aiManager();
  static GameNetwork* gameNetwork();
  static GameManager* gameManager();
  static CharacterManager* characterManager();
  static ItemManager* itemManager();
  static ItemCrafterManager* itemCraftManager();
  static PlayerManager* playerManager();
  static PlayerSave* playerSave();
  static LevelManager* levelManager();
  static PlayerHUDCanvas* Hud();
  static const std::string& GameKeyVersion() { return Slots().GameKeyVersion; }

  // The session object: NetworkGameplay while it lives; otherwise the first active NetworkSyncObject
  // of the loaded scenes, which is stored (also when there is none).
  static NetworkSyncObject* NetworkObject();
};

}  // namespace morkel
