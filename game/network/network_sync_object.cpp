// network_sync_object.cpp: the session object finds its parts and registers itself.
#include "game/network/network_sync_object.h"

#include "game/core/morkel.h"
#include "game/environment/environment_manager.h"
#include "game/network/chat_log.h"
#include "game/network/players_manager.h"
#include "game/network/score_manager.h"

namespace morkel {

// Fills in the part references that its fields left unset with components from its own object,
// then publishes itself as the locator's NetworkGameplay.
MORKEL_REGISTER_COMPONENT(NetworkSyncObject);

void NetworkSyncObject::VisitFields(FieldVisitor& v) {
  v.Field("playersManager", playersManager);
  v.Field("scoreManager", scoreManager);
  v.Field("chatLog", chatLog);
  v.Field("environment", environment);
}

void NetworkSyncObject::Awake() {
  if (!playersManager) playersManager = GetComponent<PlayersManager>();
  if (!scoreManager) scoreManager = GetComponent<ScoreManager>();
  if (!chatLog) chatLog = GetComponent<ChatLog>();
  if (!environment) environment = GetComponent<EnvironmentManager>();
  // Registered last, so whoever finds the session object through the locator finds its references
  // already filled. A part the object does not carry stays null, and users have to check for it.
  Morkel::Slots().NetworkGameplay = this;
}

}  // namespace morkel
