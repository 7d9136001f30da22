// frame_target.cpp: framebuffer allocation, resolving, reading back and showing.
#include "runtime/render/frame_target.h"

#include "runtime/core/log.h"

#include <algorithm>
#include <cstring>

namespace morkel {

// Keeps the framebuffers that a frame and its shadow map are drawn into. A frame is drawn to a
// multisampled target after Bind, Resolve copies its colour into a plain texture, and ReadResolved
// or BlitToScreen takes it from there. Ensure must succeed first; it reallocates, losing the
// contents, only when the size or the sample count the driver allows has changed. ShadowMap
// follows the same ensure, bind and release pattern with a single depth texture. Ensure, when it
// allocates, and Resolve leave framebuffer 0 bound, so Bind is needed before drawing again.
bool FrameTarget::Ensure(int width, int height, int samples) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples = std::clamp(samples, 0, static_cast<int>(maxSamples));
  if (drawBuffer_ && width == width_ && height == height_ && samples == samples_) return true;
  Release();
  width_ = width;
  height_ = height;
  samples_ = samples;

  glGenFramebuffers(1, &drawBuffer_);
  glGenRenderbuffers(1, &drawColor_);
  glGenRenderbuffers(1, &drawDepth_);
  glBindFramebuffer(GL_FRAMEBUFFER, drawBuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, drawColor_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, drawColor_);
  glBindRenderbuffer(GL_RENDERBUFFER, drawDepth_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, drawDepth_);
  bool drawOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

  glGenFramebuffers(1, &resolveBuffer_);
  glGenTextures(1, &resolveColor_);
  glBindTexture(GL_TEXTURE_2D, resolveColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, resolveBuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveColor_, 0);
  bool resolveOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  if (!drawOk || !resolveOk) {
    LogError("render: the driver refuses a " + std::to_string(width) + "x" + std::to_string(height) + " framebuffer");
    Release();
    return false;
  }
  return true;
}

void FrameTarget::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, drawBuffer_);
  glViewport(0, 0, width_, height_);
}

void FrameTarget::Resolve() const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, drawBuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveBuffer_);
  // A multisampled source may only be copied between rectangles of equal size, so scaling waits
  // for BlitToScreen. Depth is not copied.
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  resolved_ = true;
}

// Returns tightly packed RGBA rows, top row first, or an empty vector when nothing is allocated.
// The pixels are those of the last Resolve, and the caller's read framebuffer is bound again
// afterwards.
std::vector<uint8_t> FrameTarget::ReadResolved() const {
  std::vector<uint8_t> pixels(static_cast<size_t>(width_) * height_ * 4);
  if (!resolveBuffer_ || pixels.empty()) return {};
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveBuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  // GL rows run bottom first; images run top first.
  size_t row = static_cast<size_t>(width_) * 4;
  std::vector<uint8_t> swap(row);
  // Swaps rows from the outside in: with height 5, rows 0 and 4, then 1 and 3, while row 2 stays.
  for (int y = 0; y < height_ / 2; ++y) {
    uint8_t* top = &pixels[y * row];
    uint8_t* bottom = &pixels[(height_ - 1 - y) * row];
    std::memcpy(swap.data(), top, row);
    std::memcpy(top, bottom, row);
    std::memcpy(bottom, swap.data(), row);
  }
  return pixels;
}

// Shows the last resolved image, stretched to the given window size. The source has one sample per
// pixel, so linear scaling is allowed here.
void FrameTarget::BlitToScreen(int width, int height) const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveBuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Zero means no object, so this also clears up after a partly failed Ensure and may run twice.
// Zeroing the handles and sizes makes the next Ensure allocate again. The context that owns the
// objects must still be current.
void FrameTarget::Release() {
  if (drawBuffer_) glDeleteFramebuffers(1, &drawBuffer_);
  if (resolveBuffer_) glDeleteFramebuffers(1, &resolveBuffer_);
  if (drawColor_) glDeleteRenderbuffers(1, &drawColor_);
  if (drawDepth_) glDeleteRenderbuffers(1, &drawDepth_);
  if (resolveColor_) glDeleteTextures(1, &resolveColor_);
  drawBuffer_ = resolveBuffer_ = drawColor_ = drawDepth_ = resolveColor_ = 0;
  width_ = height_ = samples_ = 0;
  resolved_ = false;
}

bool ShadowMap::Ensure(int size) {
  if (buffer_ && size == size_) return true;
  Release();
  size_ = size;
  glGenTextures(1, &depth_);
  glBindTexture(GL_TEXTURE_2D, depth_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  // With the compare mode below, linear filtering blends the comparison results of neighbouring
  // texels, which softens shadow edges.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Lookups beyond the map reuse its edge texels instead of wrapping round to the opposite side.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A lookup returns the result of a test instead of the stored depth: 1 where the reference depth
  // is at most the stored one, 0 where something nearer was drawn.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &buffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, buffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
  // There is no colour attachment, so colour drawing and reading are switched off; GL 3.3 could
  // otherwise call the framebuffer incomplete. The setting belongs to the bound framebuffer, so it
  // must come before unbinding.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    LogError("render: the driver refuses the shadow map; drawing without shadows");
    // Releasing resets the handle, so a later Ensure tries again instead of taking the early
    // return.
    Release();
  }
  return ok;
}

void ShadowMap::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, buffer_);
  // The viewport stays at the map's size until something else sets it, as FrameTarget::Bind does.
  glViewport(0, 0, size_, size_);
}

void ShadowMap::Release() {
  if (buffer_) glDeleteFramebuffers(1, &buffer_);
  if (depth_) glDeleteTextures(1, &depth_);
  buffer_ = depth_ = 0;
  size_ = 0;
}

}  // namespace morkel
