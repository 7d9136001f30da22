// nav_geometry.h: the walkable world as triangles for the navigation mesh bake: the static colliders of
// the loaded scenes (boxes, meshes) and the ground of their terrains.
//
// Taken: enabled, non-trigger box and mesh colliders, and terrain colliders, on active objects, unless
// the nearest rigidbody at or above them is not kinematic (a body that physics moves is no obstacle).
// Left out: spheres, capsules and character controllers (movers, not level), and the trunks of terrain
// trees (they are felled and grow back; a capsule slides past them).
#pragma once

#include "runtime/math/math.h"

#include <cstdint>
#include <vector>

namespace morkel {

class Runtime;

struct NavGeometry {
  std::vector<float> vertices;  // x, y, z per vertex, world space
  std::vector<int> triangles;   // three vertex indices per triangle, counter-clockwise seen from the front
  Vec3 boundsMin{0, 0, 0};
  Vec3 boundsMax{0, 0, 0};

  int VertexCount() const { return static_cast<int>(vertices.size() / 3); }
  int TriangleCount() const { return static_cast<int>(triangles.size() / 3); }
  bool Empty() const { return triangles.empty(); }
  // Adds a triangle of three world points (front face by winding).
  void AddTriangle(Vec3 a, Vec3 b, Vec3 c);
  // A 64-bit digest of the vertices and triangles: two gatherings of the same world give the same one.
  uint64_t Digest() const;
};

// Gathers the walkable world of `runtime`'s loaded scenes.
NavGeometry GatherNavGeometry(const Runtime& runtime);

// FNV-1a over bytes, continuing from `seed`.
uint64_t NavHashBytes(const void* data, size_t size, uint64_t seed = 1469598103934665603ull);

}  // namespace morkel
