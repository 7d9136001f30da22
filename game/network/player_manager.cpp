// player_manager.cpp: registration of the player manager.
#include "game/network/player_manager.h"

namespace morkel {
MORKEL_REGISTER_COMPONENT(PlayerManager);
}  // namespace morkel
