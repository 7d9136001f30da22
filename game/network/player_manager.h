// player_manager.h: the local player's life on each machine: finding its character, saving it while
// it lives, the after-death states (the "Afterdead" panel, the automatic or asked-for respawn, the
// spectator camera) and, on the server, creating characters at spawn points.
#pragma once

#include "game/character/character_system.h"
#include "runtime/core/core.h"

#include <string>

namespace morkel {

class SpectreCamera;

class PlayerManager : public Component {
  MORKEL_COMPONENT(PlayerManager, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void Update() override { OnPlaying(); }
  // The last save, so that the next run starts where this one stopped (a server save cannot leave
  // any more: the host keeps the last one that arrived).
  void OnApplicationQuit() override;

  // The per-frame step: find the local character, save it while it lives, run the after-death states
  // and the spectator camera.
  void OnPlaying();
  // Takes the character of this machine's player (IsMine) as PlayingCharacter, while none is. Nothing is
  // searched: a character tells the manager when it becomes this machine's own (NoteOwnCharacter), so a
  // dedicated host, which owns none, never looks.
  void findPlayerCharacter();
  void NoteOwnCharacter(CharacterSystem& character) { ownCharacter_ = character; }
  // Asks for the dead local character's respawn at a point of spawn group `spawner` (-1: any);
  // nothing while it lives. The second form also changes its team.
  void Respawn(int32_t spawner);
  void Respawn(uint8_t team, int32_t spawner);
  // Puts SavePlayer, AutoRespawn and AskForRespawn back to the values they had at start.
  void Reset();
  // The position of spawn point `spawner` (the scene's list place, or the point whose Index matches;
  // a place outside the list picks one at random); (0, 0, 0) with no spawn points.
  Vec3 FindASpawnPoint(int32_t spawner);
  // Server: a copy of the character preset `characterIndex` at a spawn point, with the player's
  // identity set; nullptr without a character manager, for an index outside the presets or a preset
  // without a template.
  virtual GameObject* InstantiatePlayer(int32_t playerID, const std::string& userID, const std::string& userName,
                                        const std::string& characterKey, int32_t characterIndex, uint8_t team,
                                        int32_t spawner);

  Ref<CharacterSystem> PlayingCharacter;  // the local player's character, none until found
  float AutoRespawnDelay = 3;
  bool AutoRespawn = false;
  bool AskForRespawn = true;
  float SaveInterval = 5;
  bool SavePlayer = true;
  bool SaveToServer = false;
  Ref<SpectreCamera> Spectre;
  double timeTemp = 0;
  bool savePlayerTemp = true;
  bool autoRespawntmp = false;
  bool askForRespawntmp = true;
  double timeAlivetmp = 0;
  float respawnTimer = 0;  // seconds left until the automatic respawn

 private:
  Ref<CharacterSystem> ownCharacter_;  // the last character that became this machine's own
  double nextSpectreLook_ = 0;          // when to look again for a spectator camera there was none of
};

}  // namespace morkel
