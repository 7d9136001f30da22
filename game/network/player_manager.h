// player_manager.h: the local player's life cycle (its spawning, saving and respawn come with the
// players-in-the-world work); for now its save switch and the reset that restores it.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class PlayerManager : public Component {
  MORKEL_COMPONENT(PlayerManager, Component)
 public:
  void Start() override { savePlayerAtStart_ = SavePlayer; }
  void VisitFields(FieldVisitor& v) override { v.Field("SavePlayer", SavePlayer); }
  // Sets SavePlayer back to the value it had when the player manager started.
  void Reset() { SavePlayer = savePlayerAtStart_; }

  bool SavePlayer = true;

 private:
  bool savePlayerAtStart_ = true;
};

}  // namespace morkel
