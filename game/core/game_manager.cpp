// game_manager.cpp: starting and ending sessions, and the user name kept between runs.
#include "game/core/game_manager.h"

#include "game/ai/ai_manager.h"
#include "game/core/morkel.h"
#include "game/network/chat_log.h"
#include "game/network/game_network.h"
#include "game/network/network_sync_object.h"
#include "game/network/player_manager.h"
#include "runtime/prefs/prefs.h"

namespace morkel {

// Turns a session type into calls on the game network and takes the session apart again. Managers
// are looked up at each call, and one that is absent is skipped. The user name is read from the
// preferences in Start and written back by StartGame. Refresh raises IsRefreshing and Update
// lowers it, while StartLoadLevel leaves its handle in loadingScene for others to follow the
// progress.
MORKEL_REGISTER_COMPONENT(GameManager);

void GameManager::VisitFields(FieldVisitor& v) {
  v.Field("UserName", UserName);
  v.Field("Team", Team);
  v.Field("UserID", UserID);
  v.Field("CharacterKey", CharacterKey);
  v.Field("PlayerNetID", PlayerNetID);
}

void GameManager::Awake() { Runtime::Current().DontDestroyOnLoad(&GetGameObject()); }

// The stored name replaces whatever the field held before.
void GameManager::Start() { UserName = Runtime::Current().Prefs().GetString("user_name"); }

void GameManager::Update() {
  if (!IsRefreshing) return;
  GameNetwork* network = Morkel::gameNetwork();
  // A missing or empty list keeps the flag up; it drops only once at least one match is listed.
  if (network && network->MatchListResponse && !network->MatchListResponse->empty()) IsRefreshing = false;
}

void GameManager::StartGame(const std::string& level, MorkelGameType gametype) {
  GameNetwork* network = Morkel::gameNetwork();
  switch (gametype) {
    case MorkelGameType::Connect:
      LogInfo("Connect Game");
      if (network) network->JoinGame();
      break;
    case MorkelGameType::HostOnline:
      LogInfo("Host Game");
      if (network) network->HostGame(level, true);
      break;
    case MorkelGameType::HostLan:
      LogInfo("Host Game");
      if (network) network->HostGame(level, false);
      break;
    case MorkelGameType::Single:
      LogInfo("Single Player Game");
      if (network) network->HostGameSolo(level);
      break;
  }
  Runtime::Current().Prefs().SetString("user_name", UserName);
}

void GameManager::QuitGame() {
  // The chat log is reached through the session's network object, so it is cleared before
  // Disconnect ends the session.
  if (NetworkSyncObject* session = Morkel::NetworkObject())
    if (ChatLog* chat = session->chatLog.Get()) chat->Clear();
  if (PlayerManager* players = Morkel::playerManager()) players->Reset();
  if (GameNetwork* network = Morkel::gameNetwork()) network->Disconnect();
  if (AIManager* ai = Morkel::aiManager()) ai->Clear();
}

void GameManager::RestartGame() {
  // Only the players are reset; the connection and the level are not touched here.
  if (PlayerManager* players = Morkel::playerManager()) players->Reset();
}

void GameManager::Refresh() {
  if (GameNetwork* network = Morkel::gameNetwork()) network->FindInternetMatch();
  IsRefreshing = true;
}

// The load runs on after this returns. A second call replaces the handle, so progress is then read
// from the newer load.
void GameManager::StartLoadLevel(const std::string& level) { loadingScene = Runtime::Current().LoadSceneAsync(level); }

}  // namespace morkel
