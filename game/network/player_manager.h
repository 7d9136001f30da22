// player_manager.h: the local player's life cycle (its spawning, saving and respawn come with the
// players-in-the-world work); for now its save switch and the reset that restores it.
#pragma once

#include "game/character/character_system.h"
#include "runtime/core/core.h"

#include <string>

namespace morkel {

class CharacterSystem;

class PlayerManager : public Component {
  MORKEL_COMPONENT(PlayerManager, Component)
 public:
  void Start() override { savePlayerAtStart_ = SavePlayer; }
  void VisitFields(FieldVisitor& v) override { v.Field("SavePlayer", SavePlayer); }
  // Sets SavePlayer back to the value it had when the player manager started.
  void Reset() { SavePlayer = savePlayerAtStart_; }
  // Creates a player's character on the server at a spawn point; nullptr when none can be made. The
  // character templates and spawn points come with the players-in-the-world work, so for now there is
  // none to make.
  virtual CharacterSystem* InstantiatePlayer(int32_t connectid, const std::string& userid, const std::string& usename,
                                             const std::string& characterkey, int32_t characterindex, uint8_t team,
                                             int32_t spawnpoint);

  Ref<CharacterSystem> PlayingCharacter;  // the local player's character, none until found
  bool SavePlayer = true;

 private:
  bool savePlayerAtStart_ = true;
};

}  // namespace morkel
