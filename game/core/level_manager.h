// level_manager.h: the list of playable levels (filled in with the main menu).
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class LevelManager : public Component {
  MORKEL_COMPONENT(LevelManager, Component)
};

}  // namespace morkel
