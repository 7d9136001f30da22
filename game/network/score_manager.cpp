// score_manager.cpp: registration of ScoreManager.
#include "game/network/score_manager.h"

namespace morkel {
MORKEL_REGISTER_COMPONENT(ScoreManager);
}  // namespace morkel
