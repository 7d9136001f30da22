// player_manager.cpp: the local player's life cycle and the server's character creation.
#include "game/network/player_manager.h"

namespace morkel {
MORKEL_REGISTER_COMPONENT(PlayerManager);

void PlayerManager::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  v.Field("AutoRespawnDelay", AutoRespawnDelay);
  v.Field("AutoRespawn", AutoRespawn);
  v.Field("AskForRespawn", AskForRespawn);
  v.Field("SaveInterval", SaveInterval);
  v.Field("SavePlayer", SavePlayer);
  v.Field("SaveToServer", SaveToServer);
}

void PlayerManager::Start() {
  savePlayerTemp = SavePlayer;
  autoRespawntmp = AutoRespawn;
  askForRespawntmp = AskForRespawn;
}

void PlayerManager::Reset() {
  SavePlayer = savePlayerTemp;
  AutoRespawn = autoRespawntmp;
  AskForRespawn = askForRespawntmp;
}

void PlayerManager::OnPlaying() {}
void PlayerManager::findPlayerCharacter() {}
void PlayerManager::Respawn(int32_t) {}
void PlayerManager::Respawn(uint8_t, int32_t) {}
Vec3 PlayerManager::FindASpawnPoint(int32_t) { return Vec3(0, 0, 0); }

GameObject* PlayerManager::InstantiatePlayer(int32_t, const std::string&, const std::string&, const std::string&,
                                             int32_t, uint8_t, int32_t) {
  return nullptr;
}
}  // namespace morkel
