// score_manager.cpp: ScoreManager (the registry and the kill feed fill these in).
#include "game/network/score_manager.h"

namespace morkel {
MORKEL_REGISTER_COMPONENT(ScoreManager);

void ScoreManager::UpdatePlayerScore(int, int, int) {}

void ScoreManager::AddKillText(int, int, const std::string&) {}

}  // namespace morkel
