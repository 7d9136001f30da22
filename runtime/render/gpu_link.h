// gpu_link.h: the seam between the scene's data (meshes, textures) and the GPU back-end that draws
// them. The generation of the process's GL context lives here (a GPU copy made under an older
// generation is stale and is never deleted through a context that no longer exists); the back-end
// installs its calls when it is linked in. Without a back-end there is never a context, so nothing is
// uploaded and nothing is deleted.
#pragma once

#include <cstdint>

namespace morkel {
class Mesh;
}

namespace morkel::gpu {

// The generation of the current context; 0 while there is none.
uint64_t Generation();
// Called by the display when it has made its context current (returns the new generation) and
// right before it destroys it.
uint64_t BeginContext();
void EndContext();

// What meshes and textures ask of the back-end; called only while a context is current.
struct Calls {
  // Uploads the mesh's vertices and indices; returns the vertex array and sets the two buffers.
  uint32_t (*uploadMesh)(const Mesh& mesh, uint32_t& vertexBuffer, uint32_t& indexBuffer) = nullptr;
  void (*deleteMesh)(uint32_t vertexArray, uint32_t vertexBuffer, uint32_t indexBuffer) = nullptr;
  uint32_t (*makeTexture)() = nullptr;
  // Fills texture `id` with `rgba` (rows top first), bilinear or point filtered, clamped to the edge.
  void (*fillTexture)(uint32_t id, int width, int height, const uint8_t* rgba, bool pointFilter,
                      bool mipmaps) = nullptr;
  void (*deleteTexture)(uint32_t id) = nullptr;
};
// Installs the back-end's calls (from its static initialiser); returns true.
bool Install(const Calls& calls);
// The installed calls while a context is current; nullptr otherwise.
const Calls* Current();

}  // namespace morkel::gpu
