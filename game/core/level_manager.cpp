// level_manager.cpp: the level list and the level preloader.
#include "game/core/level_manager.h"

#include "game/core/morkel.h"
#include "game/network/game_network.h"

#include <algorithm>

namespace morkel {

// Shows the loading object while an active network session has yet to load its scene, and tells
// the main menu whether a stored scene name is still a level.
MORKEL_REGISTER_COMPONENT(LevelManager);

void LevelPreset::VisitFields(FieldVisitor& v) {
  v.Field("LevelName", LevelName);
  v.Field("Detail", Detail);
  v.Field("SceneName", SceneName);
  v.Field("Icon", Icon);
}

void LevelManager::VisitFields(FieldVisitor& v) {
  v.Field("LevelPresets", LevelPresets);
  v.Field("Preloader", Preloader);
}

void LevelManager::Update() {
  GameObject* preloader = Preloader.Get();
  if (!preloader) return;
  GameNetwork* network = Morkel::gameNetwork();
  // A missing or inactive network gives false, so the preloader is then hidden.
  bool loading = network && network->IsNetworkActive() && !network->ClientLoadedScene();
  // SetActive runs only when the state differs, not on each update.
  if (preloader->ActiveSelf() != loading) preloader->SetActive(loading);
}

bool LevelManager::HasLevelScene(const std::string& sceneName) const {
  return std::any_of(LevelPresets.begin(), LevelPresets.end(),
                     [&](const LevelPreset& preset) { return preset.SceneName == sceneName; });
}

}  // namespace morkel
