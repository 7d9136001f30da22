// item_pickup.cpp: registration of ItemPickup.
#include "game/items/item_pickup.h"

namespace morkel {
MORKEL_REGISTER_COMPONENT(ItemPickup);
}  // namespace morkel
