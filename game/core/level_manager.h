// level_manager.h: the list of playable levels the menu offers, and the loading screen's object shown
// while a level loads.
#pragma once

#include "runtime/core/core.h"

#include <string>
#include <vector>

namespace morkel {

// One playable level: what the list shows and the scene a session on it loads.
struct LevelPreset {
  std::string LevelName;
  std::string Detail;
  std::string SceneName;
  std::string Icon;  // texture name, or an "icon:<pictogram>:#RRGGBB" tile

  void VisitFields(FieldVisitor& v);
};

class LevelManager : public Component {
  MORKEL_COMPONENT(LevelManager, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  // While a session has not finished loading its scene, Preloader shows exactly while the network
  // is active; once the client has loaded the scene it is hidden.
  void Update() override;

  // Whether `sceneName` is the scene of one of the presets.
  bool HasLevelScene(const std::string& sceneName) const;

  std::vector<LevelPreset> LevelPresets;
  Ref<GameObject> Preloader;
};

}  // namespace morkel
