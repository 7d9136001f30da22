// ui_platform.cpp: the UI's view of the display.
#include "runtime/ui/ui_platform.h"

#include "runtime/render/screen.h"

namespace morkel {

UiScreen UiScreenSize(Runtime& runtime) {
  ScreenSize size = GetScreenSize(runtime);
  return {size.width > 0 ? size.width : 1, size.height > 0 ? size.height : 1};
}

bool UiCanDraw(Runtime& runtime) {
  return HasGlContext(runtime) && DrawsThisFrame(runtime);
}

bool UiGlContextCurrent() { return GlContextCurrent(); }

}  // namespace morkel
