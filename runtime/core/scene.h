// scene.h: a loaded scene (its root objects) and the handle of an asynchronous scene load.
#pragma once

#include "runtime/core/game_object.h"

#include <memory>
#include <string>
#include <vector>

namespace morkel {

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots_; }

 private:
  friend class Runtime;
  friend class GameObject;
  friend class Transform;
  friend class ContentReader;
  std::string name_;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

// Progress of LoadSceneAsync: 0 when asked, 0.9 once the scene's content is read, 1 when it is live.
struct SceneLoad {
  std::string sceneName;
  float progress = 0;
  bool isDone = false;
  bool failed = false;
};

}  // namespace morkel
