// item_pickup.h: a pick-up component kept for content that names it; it has no state, and neither its
// steps nor its Pickup do anything.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class ItemPickup : public Component {
  MORKEL_COMPONENT(ItemPickup, Component)
 public:
  // `inventory`: the character's inventory; nothing is taken from it or given to it.
  void Pickup(Component* /*inventory*/) {}
};

}  // namespace morkel
