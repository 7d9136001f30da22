// screen.h: what the scene knows of the screen it is drawn on: its size in pixels and whether a GL
// context draws it. The display (when one is installed) keeps this up to date; headless it is the size
// the program asked for, or 1280 x 720.
#pragma once

#include "runtime/core/runtime.h"

#include <functional>

namespace morkel {

struct ScreenSize {
  int width = 1280;
  int height = 720;
  bool operator==(const ScreenSize&) const = default;
};

class Screen : public Facility {
 public:
  explicit Screen(Runtime&) {}
  ScreenSize size{};
  bool hasContext = false;  // a display of this runtime holds a GL context
  // Whether the renderer draws the frame being made (set while a renderer is installed): a renderer that
  // draws on demand skips frames, and what draws over the scene skips them with it.
  std::function<bool()> drawsThisFrame;
};

// True unless `runtime`'s renderer skips the frame being made.
bool DrawsThisFrame(Runtime& runtime);

// True while `runtime` has a display with a current GL context.
bool HasGlContext(Runtime& runtime);
// The size of `runtime`'s screen in pixels: its window, the headless size it was given, or 1280 x 720.
ScreenSize GetScreenSize(Runtime& runtime);
// True while any GL context is current in this process; GPU resources check it before GL calls.
bool GlContextCurrent();

}  // namespace morkel
