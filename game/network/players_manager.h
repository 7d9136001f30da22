// players_manager.h: the players registry of the session object (filled in with scores).
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class PlayersManager : public Component {
  MORKEL_COMPONENT(PlayersManager, Component)
};

}  // namespace morkel
