// ai_manager.h: the AI target registry (filled in with the AI).
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class AIManager : public Component {
  MORKEL_COMPONENT(AIManager, Component)
 public:
  // Empties the target registry.
  void Clear() {}
};

}  // namespace morkel
