// morkel_manager.h: fills the service locator when its scene is created, before any other component
// of the scene is created, so that their creation steps can read the slots.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class MorkelManager : public Component {
  MORKEL_COMPONENT(MorkelManager, Component)
  MORKEL_EXECUTION_ORDER(-1000)
 public:
  void Awake() override;
};

}  // namespace morkel
