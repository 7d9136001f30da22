// player_manager.cpp: registration of the player manager.
#include "game/network/player_manager.h"

namespace morkel {
MORKEL_REGISTER_COMPONENT(PlayerManager);

CharacterSystem* PlayerManager::InstantiatePlayer(int32_t, const std::string&, const std::string&, const std::string&,
                                                  int32_t, uint8_t, int32_t) {
  return nullptr;
}
}  // namespace morkel
