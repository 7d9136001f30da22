// score_manager.h: the entry point for score changes and the kill feed, on the session object. The
// character kinds' death steps call it: the victim gets a death and, when someone else made the last
// hit, the killer a point; the server applies these to the players registry, where ids without a row
// (characters of no player) change nothing. A kill line goes to this machine's kill feed.
#pragma once

#include <string>

#include "runtime/core/core.h"

namespace morkel {

class GUIKillBadgeManager;

class ScoreManager : public Component {
  MORKEL_COMPONENT(ScoreManager, Component)
 public:
  // The name a kill line gives a player without a row or a name.
  static constexpr const char* kUnknownName = "N/A";

  void Start() override;
  // Tab flips Toggle while a game manager exists.
  void Update() override;

  // Score changes apply on the server only; the character kinds' death steps call these.
  void UpdatePlayerScore(int id, int score, int dead);
  void AddScore(int score, int id) { UpdatePlayerScore(id, score, 0); }
  void AddDead(int dead, int id) { UpdatePlayerScore(id, 0, dead); }
  // Posts "killer <killtype> victim" to the kill feed on this machine.
  void AddKillText(int killer, int victim, const std::string& killtype);

  bool Toggle = false;
  Ref<GUIKillBadgeManager> guiBadgeManager;
};

}  // namespace morkel
