// presentation.cpp: installs the window, renderer, input back-end and audio on a runtime.
#include "runtime/present/presentation.h"

#include "runtime/audio/audio.h"
#include "runtime/core/log.h"
#include "runtime/input/input.h"
#include "runtime/input/sdl_input.h"
#include "runtime/render/render_gl.h"

namespace morkel {

// Sets up presentation in steps that build on one another: screen size, GL context, renderer, then
// screenshot, input and audio. An early return leaves the later steps undone: true when the
// options ask for no context, false when none could be opened or the renderer did not start. The
// size comes first, so even a run without a context has it.
bool InstallPresentation(Runtime& runtime, const PresentationOptions& options) {
  RuntimeScope scope(runtime);
  Display& display = runtime.Service<Display>();
  display.SetSize(ScreenSize{options.width, options.height});
  bool wantsContext = !options.headless || !options.screenshotPath.empty() || options.renderHeadless;
  if (!wantsContext) return true;
  WindowOptions window{options.width, options.height, options.title, options.vsync, options.fullscreen};
  if (!display.Open(window, options.headless)) {
    LogError("presentation: no GL context; going on without drawing");
    return false;
  }
  RenderSystem& renderer = runtime.Service<RenderSystem>();
  if (!renderer.Start(options.render)) {
    // Gives up the context opened above, so a failed start does not leave the display open.
    display.Close();
    return false;
  }
  if (!options.screenshotPath.empty()) renderer.ScreenshotAtFrame(options.screenshotPath, options.screenshotFrame);
  if (!options.headless) {
    runtime.GetInput().SetBackend(std::make_unique<SdlInput>(runtime));
    if (options.audio) runtime.Service<AudioSystem>().OpenDevice();
  }
  return true;
}

}  // namespace morkel
