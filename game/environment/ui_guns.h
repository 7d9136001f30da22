// ui_guns.h: marks the weapons panel of an interface; it has no fields and does nothing.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class UIGuns : public Component {
  MORKEL_COMPONENT(UIGuns, Component)
};

}  // namespace morkel
