// network_sync_object.h: the one networked session object of a game. It carries the players registry,
// the score manager, the chat log and the environment, and registers itself in the locator on every
// machine when it is created.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class ChatLog;
class EnvironmentManager;
class PlayersManager;
class ScoreManager;

class NetworkSyncObject : public Component {
  MORKEL_COMPONENT(NetworkSyncObject, Component)
 public:
  void Awake() override;
  void VisitFields(FieldVisitor& v) override;

  Ref<PlayersManager> playersManager;
  Ref<ScoreManager> scoreManager;
  Ref<ChatLog> chatLog;
  Ref<EnvironmentManager> environment;
};

}  // namespace morkel
