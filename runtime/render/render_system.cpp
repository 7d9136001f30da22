// render_system.cpp: the renderer's frame: start-up, the offscreen frame, presenting, screenshots.
#include "runtime/render/render_system.h"

#include "runtime/core/log.h"
#include "runtime/core/time.h"
#include "runtime/render/display.h"
#include "runtime/render/gl.h"
#include "runtime/render/render_gpu.h"

#include <stb_image_write.h>

#include <algorithm>

namespace morkel {

// Runs the renderer around the drawing itself: start-up, the end of a frame and the release of GL
// objects. Start builds the programs and buffers, then hooks RenderFrame and EndFrame into the
// runtime's phases. EndFrame resolves the offscreen target first, because both the screenshots and
// the window are fed from the resolved picture. The context generation stored by Start is compared
// before GL work, so objects of a lost context are not touched.
Color FrameImage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height || rgba.empty()) return Color::Black();
  // Four bytes a pixel, rows packed without gaps: at width 4, pixel (1, 2) starts at byte (2 * 4 +
  // 1) * 4 = 36. The cast makes the product size_t rather than int.
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

bool WritePng(const std::string& path, const FrameImage& image) {
  if (image.Empty()) {
    LogError("screenshot: no frame to write to '" + path + "'");
    return false;
  }
  // The frame's alpha is coverage, not transparency: written opaque.
  std::vector<uint8_t> opaque = image.rgba;
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  // The flip flag is global to the library, so it is set here: the rows already run top first.
  stbi_flip_vertically_on_write(0);
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, opaque.data(), image.width * 4)) {
    LogError("screenshot: cannot write '" + path + "'");
    return false;
  }
  return true;
}

RenderSystem::RenderSystem(Runtime& runtime) : runtime_(runtime), gpu_(std::make_unique<Gpu>()) {
  // Until Start succeeds the callback answers true, then it follows draw on demand. It captures
  // `this`, so the destructor has to clear it.
  runtime_.Service<Screen>().drawsThisFrame = [this] { return !Started() || DrawsThisFrame(); };
}

RenderSystem::~RenderSystem() {
  // The hooks capture `this` as well and must go before the members they use.
  for (Runtime::HookId hook : hooks_) runtime_.RemovePhaseHook(hook);
  if (Screen* screen = runtime_.FindService<Screen>()) screen->drawsThisFrame = nullptr;
  // GPU objects die with their context: only release them while it is still ours.
  if (started_ && generation_ == gl::Generation()) {
    gpu_->programs.Release();
    gpu_->target.Release();
    gpu_->shadowMap.Release();
    GLuint arrays[2] = {gpu_->emptyVertexArray, gpu_->particleVertexArray};
    glDeleteVertexArrays(2, arrays);
    GLuint buffers[2] = {gpu_->particleCorners, gpu_->particleInstances};
    glDeleteBuffers(2, buffers);
  } else {
    // The context is gone: the framebuffers went with it.
    gpu_->target.Forget();
    gpu_->shadowMap.Forget();
  }
  treeBatches_.clear();
}

bool RenderSystem::Start(const RenderOptions& options) {
  // A repeated call succeeds without rebuilding anything, and its options are ignored.
  if (started_) return true;
  if (!HasGlContext(runtime_)) {
    LogError("render: no GL context; nothing will be drawn");
    return false;
  }
  options_ = options;
  // Failing here leaves started_ false and no hook added, so Start can be called again.
  if (!gpu_->programs.Build()) {
    LogError("render: the shaders do not build; nothing will be drawn");
    return false;
  }
  generation_ = gl::Generation();
  glGenVertexArrays(1, &gpu_->emptyVertexArray);

  // Particles: one quad, drawn once per particle with per-particle position, size and colour.
  const float corners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
  glGenVertexArrays(1, &gpu_->particleVertexArray);
  glGenBuffers(1, &gpu_->particleCorners);
  glGenBuffers(1, &gpu_->particleInstances);
  glBindVertexArray(gpu_->particleVertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, gpu_->particleCorners);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  // glVertexAttribPointer records the buffer bound at that moment, so the instance buffer must be
  // bound before attributes 1 and 2 are described. An instance is 8 floats: position and size
  // first, colour from byte 16.
  glBindBuffer(GL_ARRAY_BUFFER, gpu_->particleInstances);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
  // Divisor 1 advances the attribute once per particle instead of once per corner.
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
  glVertexAttribDivisor(2, 1);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  started_ = true;
  hooks_.push_back(runtime_.AddPhaseHook(FramePhase::Render, [this] { RenderFrame(); }));
  hooks_.push_back(runtime_.AddPhaseHook(FramePhase::EndOfFrame, [this] { EndFrame(); }));
  return true;
}

void RenderSystem::EndFrame() {
  if (!DrawsThisFrame() || generation_ != gl::Generation() || !gpu_->target.Allocated()) return;
  // Cleared only past the checks above, so a request made with DrawNextFrame() stays pending when
  // this frame could not be finished.
  drawRequested_ = false;
  Display* display = runtime_.FindService<Display>();
  gpu_->target.Resolve();
  uint64_t frame = runtime_.GetClock().frameCount;
  std::vector<std::pair<std::string, uint64_t>> waiting;
  FrameImage image;
  for (auto& [path, due] : screenshots_) {
    // At frame 10, entries due at 0 or 10 are written now, one due at 12 waits, and one due at 7
    // is dropped.
    if (due != 0 && due != frame) {
      if (due > frame) waiting.emplace_back(path, due);
      continue;
    }
    // The pixels are read back at most once while they are not empty, and shared by the
    // screenshots due in this frame.
    if (image.Empty()) image = ReadPixels();
    if (WritePng(path, image)) LogInfo("screenshot: wrote '" + path + "'");
  }
  screenshots_ = std::move(waiting);
  // Without a window the frame is still resolved and its screenshots written; only showing it is
  // skipped.
  if (display && display->Window()) {
    ScreenSize size = display->Size();
    gpu_->target.BlitToScreen(size.width, size.height);
    display->Present();
  }
  // GL can hold several error flags, so the loop drains them all; leftovers would be blamed on
  // later code. Only the first one is logged.
  for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
    if (!reportedGlError_) {
      reportedGlError_ = true;
      LogError("render: GL error " + std::to_string(error) + " this frame (reported once)");
    }
}

void RenderSystem::Screenshot(const std::string& path) { screenshots_.emplace_back(path, 0); }

void RenderSystem::ScreenshotAtFrame(const std::string& path, uint64_t frame) {
  // 0 means "this frame" in the queue, so a request for frame 0 is stored as frame 1.
  screenshots_.emplace_back(path, frame == 0 ? 1 : frame);
}

FrameImage RenderSystem::ReadPixels() const {
  FrameImage image;
  // An image without pixels signals failure; WritePng refuses it.
  if (!started_ || !gpu_->target.HasFrame() || generation_ != gl::Generation()) return image;
  image.width = gpu_->target.Width();
  image.height = gpu_->target.Height();
  image.rgba = gpu_->target.ReadResolved();
  return image;
}

bool Screenshot(const std::string& path) {
  RenderSystem* renderer = Runtime::Current().FindService<RenderSystem>();
  if (!renderer || !renderer->Started()) {
    LogError("screenshot: nothing is drawn in this runtime; '" + path + "' not written");
    return false;
  }
  renderer->Screenshot(path);
  return true;
}

}  // namespace morkel
