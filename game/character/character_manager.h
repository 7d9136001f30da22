// character_manager.h: the roster of the user's characters (filled in with the roster screens).
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class CharacterManager : public Component {
  MORKEL_COMPONENT(CharacterManager, Component)
};

}  // namespace morkel
