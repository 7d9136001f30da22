// player_save.cpp: the user ID at start.
#include "game/save/player_save.h"

#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/save/unique_id.h"
#include "runtime/prefs/prefs.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(PlayerSave);

std::string PlayerSave::GetUniqueID() const { return morkel::GetUniqueID(); }

void PlayerSave::Start() {
  GameManager* gameManager = Morkel::gameManager();
  if (!gameManager || !gameManager->UserID.empty()) return;
  LogInfo("UID is not assigned");
  PreferenceStore& prefs = Runtime::Current().Prefs();
  gameManager->UserID = prefs.GetString("UID");
  if (gameManager->UserID.empty()) {
    gameManager->UserID = GetUniqueID();
    prefs.SetString("UID", gameManager->UserID);
    LogInfo("UID is generated " + gameManager->UserID);
  } else {
    LogInfo("UID is " + gameManager->UserID);
  }
}

}  // namespace morkel
