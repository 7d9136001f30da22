// item_crafter_manager.cpp: registration of ItemCrafterManager.
#include "game/items/item_crafter_manager.h"

namespace morkel {
MORKEL_REGISTER_COMPONENT(ItemCrafterManager);
}  // namespace morkel
