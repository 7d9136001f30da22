// item_crafter_manager.h: the crafting queue (filled in with crafting).
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class ItemCrafterManager : public Component {
  MORKEL_COMPONENT(ItemCrafterManager, Component)
};

}  // namespace morkel
