// ui_platform.cpp: the UI's view of the display.
#include "runtime/ui/ui_platform.h"

#include "runtime/render/display.h"
#include "runtime/render/render_system.h"

namespace morkel {

UiScreen UiScreenSize(Runtime& runtime) {
  ScreenSize size = GetScreenSize(runtime);
  return {size.width > 0 ? size.width : 1, size.height > 0 ? size.height : 1};
}

bool UiCanDraw(Runtime& runtime) {
  if (!HasGlContext(runtime)) return false;
  const RenderSystem* renderer = runtime.FindService<RenderSystem>();
  return !renderer || !renderer->Started() || renderer->DrawsThisFrame();
}

bool UiGlContextCurrent() { return GlContextCurrent(); }

}  // namespace morkel
