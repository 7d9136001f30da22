// presentation.h: puts a runtime on a screen: a window with the renderer, the SDL input back-end and
// audio, or, headless, an offscreen GL context for screenshots, or nothing at all.
#pragma once

#include "runtime/core/runtime.h"
#include "runtime/render/render_gl.h"

#include <cstdint>
#include <string>

namespace morkel {

struct PresentationOptions {
  bool headless = false;
  int width = 1280, height = 720;
  std::string screenshotPath;    // headless or not: write this frame as a PNG
  uint64_t screenshotFrame = 1;  // the Time::FrameCount() of that frame (0 counts as 1)
  std::string title = "Morkel";
  // Headless with an offscreen GL context even without a screenshot (tests that read pixels).
  bool renderHeadless = false;
  bool audio = true;   // windowed: open the default audio device (silent when none opens)
  bool vsync = true;
  bool fullscreen = false;  // windowed: fill the desktop
  RenderOptions render;
};

// Windowed: opens an SDL window with a GL 3.3 core context, and installs the renderer, the SDL input
// back-end (closing the window quits the runtime) and audio. Headless with a screenshot path (or
// renderHeadless): an offscreen context through SDL's offscreen driver and the renderer, no input
// back-end, silent audio. Headless otherwise: only the screen size is set. False (logged) when no GL
// context can be made or the renderer cannot start; the runtime then goes on drawing nothing.
// A process has one GL context at a time: installing for a second runtime fails.
bool InstallPresentation(Runtime& runtime, const PresentationOptions& options);

}  // namespace morkel
