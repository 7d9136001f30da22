// frame_target.h: private to the renderer: the offscreen framebuffers a frame is drawn into (a
// multisampled one, resolved into a plain one that screenshots read and that is shown on the
// window), and the sun's shadow map.
#pragma once

#include "runtime/render/gl.h"

#include <cstdint>
#include <vector>

namespace morkel {

class FrameTarget {
 public:
  ~FrameTarget() { Release(); }
  // (Re)allocates for this size; false (logged) when the driver refuses the framebuffer.
  bool Ensure(int width, int height, int samples);
  void Bind() const;  // for drawing, viewport over the whole target
  // Copies the drawn frame into the resolved buffer.
  void Resolve() const;
  // The resolved frame, RGBA rows top first.
  std::vector<uint8_t> ReadResolved() const;
  // Copies the resolved frame onto the default framebuffer (the window).
  void BlitToScreen(int width, int height) const;
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Allocated() const { return drawBuffer_ != 0; }
  bool HasFrame() const { return resolved_; }
  void Release();
  void Forget() { *this = FrameTarget(); }  // drops the names without GL calls (the context is gone)

 private:
  int width_ = 0, height_ = 0, samples_ = 0;
  GLuint drawBuffer_ = 0, drawColor_ = 0, drawDepth_ = 0;
  GLuint resolveBuffer_ = 0, resolveColor_ = 0;
  mutable bool resolved_ = false;
};

class ShadowMap {
 public:
  ~ShadowMap() { Release(); }
  bool Ensure(int size);
  void Bind() const;  // for drawing depth, viewport over the map
  GLuint Texture() const { return depth_; }
  int Size() const { return size_; }
  void Release();
  void Forget() { *this = ShadowMap(); }

 private:
  int size_ = 0;
  GLuint buffer_ = 0, depth_ = 0;
};

}  // namespace morkel
