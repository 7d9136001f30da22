// item_manager.cpp: registration of ItemManager.
#include "game/items/item_manager.h"

namespace morkel {
MORKEL_REGISTER_COMPONENT(ItemManager);
}  // namespace morkel
