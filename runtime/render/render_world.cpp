// render_world.cpp: the per-runtime registry of what can be drawn.
#include "runtime/render/render_world.h"

namespace morkel {

RenderWorld* RenderWorld::FindCurrent() {
  Runtime* runtime = Runtime::CurrentOrNull();
  return runtime ? runtime->FindService<RenderWorld>() : nullptr;
}

}  // namespace morkel
