// ui_platform.h: private to the UI: what it needs from the display (screen size, whether a GL
// context is current) in one place.
#pragma once

namespace morkel {

class Runtime;

struct UiScreen {
  int width = 1280;
  int height = 720;
};

// The runtime's screen: its window, or the headless size its display was given.
UiScreen UiScreenSize(Runtime& runtime);
// True when the runtime presents through a GL context, so the UI is drawn with Dear ImGui.
bool UiCanDraw(Runtime& runtime);
// True while any GL context is current in the process (for tear-down, when the runtime's facilities
// may already be gone).
bool UiGlContextCurrent();

}  // namespace morkel
