// score_manager.h: the entry point for score changes and the kill feed (filled in with scores).
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class ScoreManager : public Component {
  MORKEL_COMPONENT(ScoreManager, Component)
};

}  // namespace morkel
