// nav_bake.cpp: the Recast bake, one tile at a time on a few threads, and the Detour mesh made from it.
#include "runtime/nav/nav_bake.h"

#include "runtime/core/log.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

namespace morkel {

// Turns gathered triangles into Detour tile data, and that data into a mesh. BakeNavTiles lays a
// grid over the x and z bounds, lists the triangles that reach each tile and has its threads run
// BakeTile on the tiles; they only read the shared input and write to separate slots, so the tile
// counter is all they need to synchronise. Empty results are dropped. MakeNavMesh copies the
// remaining tiles into a dtNavMesh. Digest hashes the settings that shape the result, so a new
// setting that affects the bake belongs in its list.
uint64_t NavBakeSettings::Digest() const {
  const float values[] = {cellSize, cellHeight, agentRadius, agentHeight, agentClimb, maxSlope,
                          static_cast<float>(tileSize)};
  return NavHashBytes(values, sizeof(values));
}

void NavMeshDeleter::operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }

namespace {

constexpr unsigned char kWalkableArea = RC_WALKABLE_AREA;
constexpr unsigned short kWalkFlag = 1;

// Recast's working sets for one tile, freed together.
struct TileWork {
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* compact = nullptr;
  rcContourSet* contours = nullptr;
  rcPolyMesh* polys = nullptr;
  rcPolyMeshDetail* detail = nullptr;
  // Recast's free functions accept null, so a return at any stage of BakeTile frees just what has
  // been made by then.
  ~TileWork() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(compact);
    rcFreeContourSet(contours);
    rcFreePolyMesh(polys);
    rcFreePolyMeshDetail(detail);
  }
};

struct Grid {
  float origin[3];
  float boundsMaxY;
  float tileWorld;
  int tilesX;
  int tilesZ;
};

// Bakes the tile (tx, tz) from the triangles listed for it; empty when it has no walkable area.
std::vector<unsigned char> BakeTile(const NavGeometry& geometry, const std::vector<int>& triangleList,
                                    const NavBakeSettings& settings, const Grid& grid, int tx, int tz) {
  if (triangleList.empty()) return {};
  rcConfig config{};
  config.cs = settings.cellSize;
  config.ch = settings.cellHeight;
  config.walkableSlopeAngle = settings.maxSlope;
  // Recast counts in whole cells. Height and radius round up and climb rounds down, each to the
  // stricter side: 1.8 / 0.2 gives 9 cells, 0.4 / 0.3 gives 2 and 0.45 / 0.2 gives 2.
  config.walkableHeight = static_cast<int>(std::ceil(settings.agentHeight / config.ch));
  config.walkableClimb = static_cast<int>(std::floor(settings.agentClimb / config.ch));
  config.walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / config.cs));
  config.maxEdgeLen = static_cast<int>(12 / config.cs);
  config.maxSimplificationError = 1.3f;
  // Areas are in cells: isolated ground under 64 cells (5.76 square metres at 0.3) is dropped, and
  // regions under 400 are merged into a neighbour where possible.
  config.minRegionArea = 8 * 8;
  config.mergeRegionArea = 20 * 20;
  config.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  config.tileSize = settings.tileSize;
  // The border lets erosion and region building see the ground past the tile's edge; without it,
  // neighbouring tiles would not line up. A radius of 2 gives a border of 5 and a width of 128 + 2
  // * 5 = 138 cells.
  config.borderSize = config.walkableRadius + 3;
  config.width = config.tileSize + config.borderSize * 2;
  config.height = config.width;
  config.detailSampleDist = config.cs * 10;
  config.detailSampleMaxError = config.ch * 3;
  // With the origin at 0 and tiles of 38.4, tile 1 covers 38.4 to 76.8 and is baked from 36.9 to
  // 78.3.
  config.bmin[0] = grid.origin[0] + tx * grid.tileWorld - config.borderSize * config.cs;
  config.bmin[1] = grid.origin[1];
  config.bmin[2] = grid.origin[2] + tz * grid.tileWorld - config.borderSize * config.cs;
  config.bmax[0] = grid.origin[0] + (tx + 1) * grid.tileWorld + config.borderSize * config.cs;
  config.bmax[1] = grid.boundsMaxY;
  config.bmax[2] = grid.origin[2] + (tz + 1) * grid.tileWorld + config.borderSize * config.cs;

  rcContext context(false);
  TileWork work;
  work.solid = rcAllocHeightfield();
  if (!work.solid || !rcCreateHeightfield(&context, *work.solid, config.width, config.height, config.bmin,
                                          config.bmax, config.cs, config.ch))
    return {};
  {
    // The tile's triangles as one small mesh: the walkable ones marked by their slope.
    std::vector<int> triangles;
    triangles.reserve(triangleList.size() * 3);
    // Only indices are copied. They still refer to the whole vertex array, so the full vertex
    // count goes with them below.
    for (int triangle : triangleList)
      triangles.insert(triangles.end(), geometry.triangles.begin() + triangle * 3,
                       geometry.triangles.begin() + triangle * 3 + 3);
    const int count = static_cast<int>(triangleList.size());
    std::vector<unsigned char> areas(count, 0);
    // The slope comes from the face normal, so winding matters: a face turned downward keeps area
    // 0 and is rasterised as an unwalkable surface.
    rcMarkWalkableTriangles(&context, config.walkableSlopeAngle, geometry.vertices.data(), geometry.VertexCount(),
                            triangles.data(), count, areas.data());
    if (!rcRasterizeTriangles(&context, geometry.vertices.data(), geometry.VertexCount(), triangles.data(),
                              areas.data(), count, *work.solid, config.walkableClimb))
      return {};
  }
  // This filter goes first because it can mark spans walkable again that the next two have ruled
  // out.
  rcFilterLowHangingWalkableObstacles(&context, config.walkableClimb, *work.solid);
  rcFilterLedgeSpans(&context, config.walkableHeight, config.walkableClimb, *work.solid);
  rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *work.solid);

  work.compact = rcAllocCompactHeightfield();
  if (!work.compact || !rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb,
                                                  *work.solid, *work.compact))
    return {};
  rcFreeHeightField(work.solid);
  // Cleared so that ~TileWork does not free the heightfield a second time.
  work.solid = nullptr;
  if (!rcErodeWalkableArea(&context, config.walkableRadius, *work.compact)) return {};
  // rcBuildRegions grows its regions from this distance field, which has to be computed after the
  // erosion has changed the area.
  if (!rcBuildDistanceField(&context, *work.compact)) return {};
  if (!rcBuildRegions(&context, *work.compact, config.borderSize, config.minRegionArea, config.mergeRegionArea))
    return {};

  work.contours = rcAllocContourSet();
  if (!work.contours || !rcBuildContours(&context, *work.compact, config.maxSimplificationError, config.maxEdgeLen,
                                         *work.contours))
    return {};
  if (work.contours->nconts == 0) return {};
  work.polys = rcAllocPolyMesh();
  if (!work.polys || !rcBuildPolyMesh(&context, *work.contours, config.maxVertsPerPoly, *work.polys)) return {};
  work.detail = rcAllocPolyMeshDetail();
  if (!work.detail || !rcBuildPolyMeshDetail(&context, *work.polys, *work.compact, config.detailSampleDist,
                                             config.detailSampleMaxError, *work.detail))
    return {};
  if (work.polys->npolys == 0) return {};
  // Detour's standard query filter passes a polygon only if its flags share a bit with the
  // filter's include mask, so one left at 0 cannot be walked.
  for (int i = 0; i < work.polys->npolys; ++i)
    work.polys->flags[i] = work.polys->areas[i] == kWalkableArea ? kWalkFlag : 0;

  dtNavMeshCreateParams params{};
  params.verts = work.polys->verts;
  params.vertCount = work.polys->nverts;
  params.polys = work.polys->polys;
  params.polyAreas = work.polys->areas;
  params.polyFlags = work.polys->flags;
  params.polyCount = work.polys->npolys;
  params.nvp = work.polys->nvp;
  params.detailMeshes = work.detail->meshes;
  params.detailVerts = work.detail->verts;
  params.detailVertsCount = work.detail->nverts;
  params.detailTris = work.detail->tris;
  params.detailTriCount = work.detail->ntris;
  params.walkableHeight = settings.agentHeight;
  params.walkableRadius = settings.agentRadius;
  params.walkableClimb = settings.agentClimb;
  params.tileX = tx;
  // Detour calls the second grid axis y; here it is the world's z.
  params.tileY = tz;
  params.tileLayer = 0;
  // The border has already been taken off these bounds, so neighbouring tiles meet at their edges.
  // config.bmin and config.bmax still include it.
  rcVcopy(params.bmin, work.polys->bmin);
  rcVcopy(params.bmax, work.polys->bmax);
  params.cs = config.cs;
  params.ch = config.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) return {};
  std::vector<unsigned char> tile(data, data + size);
  dtFree(data);
  return tile;
}

}  // namespace

NavBakedTiles BakeNavTiles(const NavGeometry& geometry, const NavBakeSettings& settings) {
  NavBakedTiles out;
  if (geometry.Empty()) return out;
  Grid grid{};
  grid.origin[0] = geometry.boundsMin.x;
  // The extra room below and above gives the heightfield some height even when the ground is flat
  // and its lowest and highest y are equal.
  grid.origin[1] = geometry.boundsMin.y - 1;
  grid.origin[2] = geometry.boundsMin.z;
  grid.boundsMaxY = geometry.boundsMax.y + settings.agentHeight + 1;
  grid.tileWorld = settings.tileSize * settings.cellSize;
  // An extent of 100 with tiles of 38.4 gives ceil(2.6) = 3. Geometry without any extent along an
  // axis still gets one tile.
  grid.tilesX = std::max(1, static_cast<int>(std::ceil((geometry.boundsMax.x - grid.origin[0]) / grid.tileWorld)));
  grid.tilesZ = std::max(1, static_cast<int>(std::ceil((geometry.boundsMax.z - grid.origin[2]) / grid.tileWorld)));
  std::copy(grid.origin, grid.origin + 3, out.origin);
  out.tileWidth = out.tileHeight = grid.tileWorld;
  const int tileCount = grid.tilesX * grid.tilesZ;

  // Each triangle is listed for every tile its box meets, border included.
  const float border = (std::ceil(settings.agentRadius / settings.cellSize) + 3) * settings.cellSize;
  std::vector<std::vector<int>> lists(tileCount);
  const auto tileOf = [&](float value, int axis, int count) {
    const int index = static_cast<int>(std::floor((value - grid.origin[axis]) / grid.tileWorld));
    // The border pushes boxes past the grid, so -1.5 from the origin, index -1, becomes tile 0.
    return std::clamp(index, 0, count - 1);
  };
  for (int t = 0; t < geometry.TriangleCount(); ++t) {
    float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
    for (int k = 0; k < 3; ++k) {
      const float* v = &geometry.vertices[geometry.triangles[t * 3 + k] * 3];
      minX = std::min(minX, v[0]);
      maxX = std::max(maxX, v[0]);
      minZ = std::min(minZ, v[2]);
      maxZ = std::max(maxZ, v[2]);
    }
    // The border has to match the one BakeTile adds, or triangles its widened bounds need would be
    // absent. At 1.5, a triangle from 37 to 38 reaches from 35.5 to 39.5 and is listed for tiles 0
    // and 1.
    const int x0 = tileOf(minX - border, 0, grid.tilesX), x1 = tileOf(maxX + border, 0, grid.tilesX);
    const int z0 = tileOf(minZ - border, 2, grid.tilesZ), z1 = tileOf(maxZ + border, 2, grid.tilesZ);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) lists[z * grid.tilesX + x].push_back(t);
  }

  std::vector<std::vector<unsigned char>> baked(tileCount);
  std::atomic<int> next{0};
  const auto worker = [&] {
    // Each thread takes the next index when it is done, so slow tiles do not hold up the rest.
    // Index 5 in a grid 3 tiles wide is tile (2, 1), the same row order as in lists.
    for (int index = next++; index < tileCount; index = next++)
      baked[index] = BakeTile(geometry, lists[index], settings, grid, index % grid.tilesX, index / grid.tilesX);
  };
  int threads = settings.threads > 0 ? settings.threads
                                     : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
  threads = std::min(threads, tileCount);
  std::vector<std::thread> pool;
  // Counts from 1 because the calling thread works too.
  for (int i = 1; i < threads; ++i) pool.emplace_back(worker);
  worker();
  for (std::thread& thread : pool) thread.join();

  int maxPolys = 1;
  for (std::vector<unsigned char>& tile : baked) {
    if (tile.empty()) continue;
    const auto* header = reinterpret_cast<const dtMeshHeader*>(tile.data());
    // Detour sizes its references for the fullest tile, so the largest count is kept, not the sum.
    maxPolys = std::max(maxPolys, header->polyCount);
    out.tiles.push_back(std::move(tile));
  }
  out.maxTiles = std::max(1, static_cast<int>(out.tiles.size()));
  out.maxPolys = maxPolys;
  return out;
}

NavMeshPtr MakeNavMesh(const NavBakedTiles& tiles) {
  NavMeshPtr mesh(dtAllocNavMesh());
  if (!mesh) return nullptr;
  dtNavMeshParams params{};
  std::copy(tiles.origin, tiles.origin + 3, params.orig);
  params.tileWidth = tiles.tileWidth;
  params.tileHeight = tiles.tileHeight;
  params.maxTiles = tiles.maxTiles;
  params.maxPolys = tiles.maxPolys;
  // Tile and polygon numbers share the bits of one reference, so many tiles and a very full tile
  // can fail together where either alone would fit.
  if (dtStatusFailed(mesh->init(&params))) {
    LogError("Navigation mesh: " + std::to_string(tiles.maxTiles) + " tiles of up to " +
             std::to_string(tiles.maxPolys) + " polygons do not fit its references");
    return nullptr;
  }
  for (const std::vector<unsigned char>& tile : tiles.tiles) {
    if (tile.size() < sizeof(dtMeshHeader)) return nullptr;
    // DT_TILE_FREE_DATA makes the mesh release the block through dtFree, so it has to come from
    // dtAlloc.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
    std::memcpy(data, tile.data(), tile.size());
    if (dtStatusFailed(mesh->addTile(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
      // A tile that was refused still belongs to this function; those added before it are freed
      // with the mesh.
      dtFree(data);
      LogError("Navigation mesh: a tile does not fit");
      return nullptr;
    }
  }
  return mesh;
}

}  // namespace morkel
