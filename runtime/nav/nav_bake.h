// nav_bake.h: baking a tiled navigation mesh from the walkable world's triangles (Recast), and putting
// the baked tiles together into a Detour mesh.
#pragma once

#include "runtime/nav/nav_geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

class dtNavMesh;

namespace morkel {

// The agent the mesh is cut for and the grain of the bake. Agents of another size walk the same mesh:
// a wider one brushes walls (its capsule slides along them), a taller one is not kept out of low gaps.
struct NavBakeSettings {
  float cellSize = 0.3f;     // metres, across
  float cellHeight = 0.2f;   // metres, up
  float agentRadius = 0.4f;  // walls are kept this far from the walkable area
  float agentHeight = 1.8f;  // clearance needed under anything above
  float agentClimb = 0.45f;  // steps up to this high are walked over
  float maxSlope = 45;       // degrees
  int tileSize = 128;        // cells along each side of a tile
  int threads = 0;           // 0: up to four, as the machine has cores

  // A digest of every field but `threads` (which does not change the result).
  uint64_t Digest() const;
};

// The baked mesh as data: the layout of its tile grid and each tile's Detour data.
struct NavBakedTiles {
  float origin[3] = {0, 0, 0};
  float tileWidth = 0;
  float tileHeight = 0;
  int maxTiles = 0;
  int maxPolys = 0;
  std::vector<std::vector<unsigned char>> tiles;  // tiles with no walkable area are left out
};

// Bakes the tiles of `geometry`. Empty geometry gives no tiles.
NavBakedTiles BakeNavTiles(const NavGeometry& geometry, const NavBakeSettings& settings);

struct NavMeshDeleter {
  void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

// A Detour mesh holding copies of the tiles; null (logged) when the tiles do not fit together.
NavMeshPtr MakeNavMesh(const NavBakedTiles& tiles);

}  // namespace morkel
