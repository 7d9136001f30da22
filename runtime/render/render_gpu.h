// render_gpu.h: private to the renderer: the GL objects a RenderSystem owns.
#pragma once

#include "runtime/render/frame_target.h"
#include "runtime/render/render_system.h"
#include "runtime/render/shaders.h"

#include <vector>

namespace morkel {

struct RenderSystem::Gpu {
  Programs programs;
  FrameTarget target;
  ShadowMap shadowMap;
  GLuint emptyVertexArray = 0;
  GLuint particleVertexArray = 0, particleCorners = 0, particleInstances = 0;
};

// The instance buffer of one terrain's trees, sorted by prototype.
struct RenderSystem::TreeBatch {
  struct Range {
    int prototype;
    GLsizei first;
    GLsizei count;
  };
  GLuint buffer = 0;
  uint64_t generation = 0;
  uint64_t version = ~0ull;
  Vec3 position{0};
  Vec3 size{0};
  std::vector<Range> ranges;
  bool used = false;
  ~TreeBatch() {
    if (buffer && generation == gl::Generation()) glDeleteBuffers(1, &buffer);
  }
};

}  // namespace morkel
