// render_world.h: the enabled cameras, lights, renderers and terrains of a runtime, registered by the
// components themselves while they are active and enabled, in the order they were enabled. It holds
// no GL state, so cameras, main-camera queries and terrain look-ups work headless too.
#pragma once

#include "runtime/core/runtime.h"

#include <algorithm>
#include <vector>

namespace morkel {

class Camera;
class Light;
class Renderer;
class Terrain;

class RenderWorld : public Facility {
 public:
  explicit RenderWorld(Runtime&) {}
  // The registry of `runtime`; Find gives nullptr when nothing ever registered there.
  static RenderWorld* Find(Runtime& runtime) { return runtime.FindService<RenderWorld>(); }
  static RenderWorld& Of(Runtime& runtime) { return runtime.Service<RenderWorld>(); }
  // The current runtime's registry; nullptr when there is no current runtime or no registry.
  static RenderWorld* FindCurrent();

  template <class T>
  static void Add(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
  }
  template <class T>
  static void Remove(std::vector<T*>& list, T* item) {
    std::erase(list, item);
  }

  std::vector<Camera*> cameras;
  std::vector<Light*> lights;
  std::vector<Renderer*> renderers;
  std::vector<Terrain*> terrains;
};

}  // namespace morkel
