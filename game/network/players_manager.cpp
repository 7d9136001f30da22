// players_manager.cpp: registration of PlayersManager.
#include "game/network/players_manager.h"

namespace morkel {
MORKEL_REGISTER_COMPONENT(PlayersManager);
}  // namespace morkel
