// display.cpp: the SDL window, the offscreen surface, the GL context and its accessors.
#include "runtime/render/display.h"

#include "runtime/core/log.h"
#include "runtime/render/gl.h"

#include <SDL.h>

#include <algorithm>

namespace morkel {
namespace {

// Opens an SDL window, hidden when offscreen, gives it an OpenGL 3.3 core context and reports size
// and context state to the runtime's Screen service. Open builds up in stages, and Close can undo
// whatever stage was reached. Publish must follow a change of size or context, or the Screen keeps
// old values. This pointer is set only once Open has succeeded, and makes a second display's Open
// fail until the first is closed.
Display* presentingDisplay = nullptr;  // the display whose context is current in this process

}  // namespace

Display::~Display() { Close(); }

bool Display::Open(const WindowOptions& options, bool offscreen) {
  // Opening an open display succeeds at once and ignores the new options.
  if (context_) return true;
  if (presentingDisplay) {
    LogError("display: another runtime already has this process's GL context");
    return false;
  }
  size_ = ScreenSize{std::max(options.width, 1), std::max(options.height, 1)};
  // Published before anything can fail, so the Screen has the requested size even if no context
  // follows.
  Publish();
  offscreen_ = offscreen;
  // The offscreen driver needs no display server; it must be chosen before video starts.
  if (offscreen && !SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    LogError(std::string("display: cannot start SDL video: ") + SDL_GetError());
    return false;
  }
  // SDL counts subsystem starts, so Close must quit video exactly once for this one.
  videoStarted_ = true;
  // SDL reads these attributes when it creates the window and context, so they have to be set
  // first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | (offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (options.fullscreen && !offscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size_.width,
                             size_.height, flags);
  if (!window_) {
    LogError(std::string("display: cannot open a window: ") + SDL_GetError());
    Close();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    LogError(std::string("display: cannot make a GL 3.3 core context: ") + SDL_GetError());
    Close();
    return false;
  }
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  glewExperimental = GL_TRUE;
  // Under EGL glewInit reports that it found no GLX display, yet the functions are loaded; what counts
  // is whether they are there.
  GLenum glew = glewInit();
  if (!glCreateShader || !glGenVertexArrays || !glBlitFramebuffer) {
    LogError("display: OpenGL functions missing (glewInit " + std::to_string(glew) + ")");
    Close();
    return false;
  }
  // Drains errors raised during GLEW's start-up, so later error checks do not report them as their
  // own.
  while (glGetError() != GL_NO_ERROR) {
  }
  if (!offscreen) SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window_, &width, &height);
  // The drawable can differ from the requested size, as with fullscreen or high-density screens; a
  // zero size keeps the request.
  if (width > 0 && height > 0) size_ = ScreenSize{width, height};
  presentingDisplay = this;
  gl::BeginContext();
  Publish();
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  LogInfo(std::string("display: ") + (offscreen ? "offscreen " : "") + std::to_string(size_.width) + "x" +
          std::to_string(size_.height) + ", OpenGL " + (version ? version : "?") + " on " + (renderer ? renderer : "?"));
  return true;
}

// Tears down in reverse order: GL state while the context still exists, then context, window and
// video. Each step tests its own field, so a half-opened display or a repeated call works.
void Display::Close() {
  if (context_) {
    gl::EndContext();
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
  }
  // A display that never became the presenting one must not clear another's claim.
  if (presentingDisplay == this) presentingDisplay = nullptr;
  if (window_) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (videoStarted_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
  }
  if (runtime_.FindService<Screen>()) Publish();
}

void Display::SetSize(ScreenSize size) {
  // Only records the size, at least 1 x 1; the SDL window itself is not resized here.
  size_ = ScreenSize{std::max(size.width, 1), std::max(size.height, 1)};
  Publish();
}

void Display::Publish() {
  Screen& screen = runtime_.Service<Screen>();
  screen.size = size_;
  screen.hasContext = context_ != nullptr;
}

void Display::Present() {
  if (window_ && context_ && !offscreen_) SDL_GL_SwapWindow(window_);
}

SDL_Window* GetSdlWindow(Runtime& runtime) {
  Display* display = runtime.FindService<Display>();
  return display && !display->Offscreen() ? display->Window() : nullptr;
}


}  // namespace morkel
