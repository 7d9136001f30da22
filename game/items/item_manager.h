// item_manager.h: the item catalogue (filled in with the items).
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class ItemManager : public Component {
  MORKEL_COMPONENT(ItemManager, Component)
};

}  // namespace morkel
