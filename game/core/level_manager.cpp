// level_manager.cpp: registration of the level list.
#include "game/core/level_manager.h"

namespace morkel {
MORKEL_REGISTER_COMPONENT(LevelManager);
}  // namespace morkel
