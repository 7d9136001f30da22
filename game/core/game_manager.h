// game_manager.h: the one manager that survives scene changes. It keeps the local user's identity,
// turns the menu's choice of level and session type into a session, ends it, and asks for the match list.
#pragma once

#include "game/core/morkel_game_type.h"
#include "runtime/core/core.h"

#include <memory>
#include <string>

namespace morkel {

class GameManager : public Component {
  MORKEL_COMPONENT(GameManager, Component)
 public:
  void Awake() override;
  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;

  // Starts a session of `gametype` on the scene `level` (ignored for Connect); any other value starts
  // nothing. In every case the user name is stored under "user_name" afterwards.
  void StartGame(const std::string& level, MorkelGameType gametype);
  void QuitGame();
  void RestartGame();
  void Refresh();
  void StartLoadLevel(const std::string& level);

  std::string UserName;
  std::string Team;
  std::string UserID;
  std::string CharacterKey;
  int32_t PlayerNetID = -1;
  bool IsRefreshing = false;
  std::shared_ptr<SceneLoad> loadingScene;
};

}  // namespace morkel
