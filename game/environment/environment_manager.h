// environment_manager.h: the day-night clock and felled-tree relay of the session object (filled in with the environment).
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class EnvironmentManager : public Component {
  MORKEL_COMPONENT(EnvironmentManager, Component)
};

}  // namespace morkel
