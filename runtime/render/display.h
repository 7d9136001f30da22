// display.h: the window (or the offscreen surface) and its GL context, one per runtime that presents,
// and the accessors the GUI layers draw through.
//
// The GUI draws in the FramePhase::Gui hooks, after the scene's Render hook and before the
// EndOfFrame hook presents the frame: while Gui hooks run, the frame's framebuffer is bound with the
// viewport covering the whole window, so a GUI back-end draws straight into it (Dear ImGui's OpenGL3
// back-end needs nothing else). Only one display at a time holds a GL context in a process.
#pragma once

#include "runtime/core/runtime.h"
#include "runtime/render/screen.h"

#include <cstdint>
#include <string>

struct SDL_Window;

namespace morkel {

// What a window is opened with.
struct WindowOptions {
  int width = 1280, height = 720;
  std::string title = "Morkel";
  bool vsync = true;
  bool fullscreen = false;  // the desktop's size, without a frame (a window only, never offscreen)
};

class Display : public Facility {
 public:
  explicit Display(Runtime& runtime) : runtime_(runtime) {}
  ~Display() override;

  // Opens a window with a GL 3.3 core context; with `offscreen`, SDL's offscreen driver (EGL, no
  // display server) instead. False (logged) when no context can be made, leaving the display closed.
  bool Open(const WindowOptions& options, bool offscreen);
  void Close();

  bool HasContext() const { return context_ != nullptr; }
  bool Offscreen() const { return offscreen_; }
  SDL_Window* Window() const { return window_; }
  // The drawable size in pixels; headless, the size asked for (1280 x 720 unless set).
  ScreenSize Size() const { return size_; }
  void SetSize(ScreenSize size);  // headless size, or the window's new size after a resize
  // Shows the finished frame (swaps buffers); nothing without a window.
  void Present();

 private:
  void Publish();  // the size and context, for the scene's Screen

  Runtime& runtime_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  bool offscreen_ = false;
  bool videoStarted_ = false;
  ScreenSize size_;
};

// The SDL window of `runtime`; nullptr when headless or offscreen.
SDL_Window* GetSdlWindow(Runtime& runtime);

}  // namespace morkel
