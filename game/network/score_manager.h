// score_manager.h: the entry point for score changes and the kill feed (filled in with scores).
#pragma once

#include <string>

#include "runtime/core/core.h"

namespace morkel {

class ScoreManager : public Component {
  MORKEL_COMPONENT(ScoreManager, Component)
 public:
  // Score changes apply on the server only; the character kinds' death steps call these.
  void UpdatePlayerScore(int id, int score, int dead);
  void AddScore(int score, int id) { UpdatePlayerScore(id, score, 0); }
  void AddDead(int dead, int id) { UpdatePlayerScore(id, 0, dead); }
  // Posts "killer <killtype> victim" to the kill feed on this machine.
  void AddKillText(int killer, int victim, const std::string& killtype);
};

}  // namespace morkel
