// screen.cpp: the screen's size and context as the scene sees them.
#include "runtime/render/screen.h"

#include "runtime/render/gpu_link.h"

namespace morkel {

bool HasGlContext(Runtime& runtime) {
  Screen* screen = runtime.FindService<Screen>();
  return screen && screen->hasContext && gpu::Generation() != 0;
}

ScreenSize GetScreenSize(Runtime& runtime) {
  Screen* screen = runtime.FindService<Screen>();
  return screen ? screen->size : ScreenSize{};
}

bool DrawsThisFrame(Runtime& runtime) {
  Screen* screen = runtime.FindService<Screen>();
  return !screen || !screen->drawsThisFrame || screen->drawsThisFrame();
}

bool GlContextCurrent() { return gpu::Generation() != 0; }

}  // namespace morkel
