// character_manager.cpp: registration of CharacterManager.
#include "game/character/character_manager.h"

namespace morkel {
MORKEL_REGISTER_COMPONENT(CharacterManager);
}  // namespace morkel
