// terrain_collider.cpp: the terrain's ground samples and tree trunks, and the ground's height and normal
// read the same way as the collision triangles.
#include "runtime/physics/world_internal.h"

#include "runtime/core/game_object.h"
#include "runtime/core/registry.h"
#include "runtime/terrain/heightfield.h"

#include <algorithm>
#include <cmath>

namespace morkel {

MORKEL_REGISTER_COMPONENT(TerrainCollider);

void TerrainTree::VisitFields(FieldVisitor& visitor) {
  visitor.Field("position", position);
  visitor.Field("radius", radius);
  visitor.Field("height", height);
}

// Everything is checked before anything is stored, so a refusal keeps the old ground. Heights
// outside 0..1 are accepted here and clamped wherever they are read.
bool TerrainCollider::SetHeights(int resolution, Vec3 size, std::vector<float> heights) {
  // The resolution test comes first, so a negative value never reaches the cast; multiplying as
  // size_t avoids int overflow.
  bool valid = resolution >= 2 && heights.size() == static_cast<size_t>(resolution) * static_cast<size_t>(resolution) &&
               std::isfinite(size.x) && std::isfinite(size.z) && size.x > 0 && size.z > 0 && std::isfinite(size.y) &&
               size.y >= 0 && std::all_of(heights.begin(), heights.end(), [](float h) { return std::isfinite(h); });
  if (!valid) {
    Refuse("heightfield");
    return false;
  }
  resolution_ = resolution;
  size_ = size;
  heights_ = std::move(heights);
  ShapeChanged();
  return true;
}

Vec3 TerrainCollider::Position() const { return GetTransform().Position(); }

// Const because the accessors call it on each read. It only copies and marks the shape stale;
// telling the world is left to FollowTerrain, so a getter never triggers a rebuild.
bool TerrainCollider::TakeTerrain() const {
  const Heightfield* terrain = GetComponent<Heightfield>();
  if (!terrain) return false;
  // Fetched before the versions are compared, so a version change caused by making the heights is
  // already counted below.
  const std::vector<float>& heights = terrain->Heights();  // made on first use
  const std::vector<TreeInstance>& instances = terrain->TreeInstances();
  // following_ forces the first copy even if the terrain's versions happen to equal the initial
  // seen values.
  if (*following_ && terrain->HeightsVersion() == *heightsSeen_ && terrain->TreesVersion() == *treesSeen_) return false;
  *following_ = true;
  *heightsSeen_ = terrain->HeightsVersion();
  *treesSeen_ = terrain->TreesVersion();
  resolution_ = terrain->Resolution();
  size_ = terrain->Size();
  heights_ = heights;
  trees_.clear();
  const std::vector<TreePrototype>& prototypes = terrain->TreePrototypes();
  for (const TreeInstance& instance : instances) {
    // Instances with an unknown prototype are skipped, so an index into trees_ need not match the
    // terrain's instance index.
    if (instance.prototypeIndex < 0 || static_cast<size_t>(instance.prototypeIndex) >= prototypes.size()) continue;
    const TreePrototype& prototype = prototypes[static_cast<size_t>(instance.prototypeIndex)];
    trees_.push_back(
        {instance.position, prototype.trunkRadius * instance.widthScale, prototype.trunkHeight * instance.heightScale});
  }
  *shapeStale_ = true;
  return true;
}

// Ignores TakeTerrain's result on purpose: an accessor may have made the copy earlier, and only
// shapeStale_ still remembers it.
void TerrainCollider::FollowTerrain() {
  TakeTerrain();
  if (!*shapeStale_) return;
  *shapeStale_ = false;
  // The flag is cleared first, so a copy taken during this call marks the shape stale again and is
  // not lost.
  ShapeChanged();
}

void TerrainCollider::OnEnable() {
  // Copies come first, so the base class enables a collider whose ground and trees are current.
  FollowTerrain();
  Base::OnEnable();
}

namespace {
// x and z name the cell's low corner, from 0 to resolution - 2; fx and fz run from 0 to 1 across
// it.
struct Cell {
  int x = 0, z = 0;
  float fx = 0, fz = 0;
};

// The grid cell under terrain-local (x, z), clamped to the grid, with the position inside it.
Cell CellAt(int resolution, Vec3 size, float x, float z) {
  // With resolution 5 and size.x 100, x = 30 gives gx = 1.2: cell 1, fx 0.2.
  float gx = std::clamp(x / size.x, 0.0f, 1.0f) * static_cast<float>(resolution - 1);
  float gz = std::clamp(z / size.z, 0.0f, 1.0f) * static_cast<float>(resolution - 1);
  Cell cell;
  // On the far edge gx is 4, which would name a cell past the grid; the limit gives cell 3 with fx
  // 1, so reading x + 1 stays in range.
  cell.x = std::min(static_cast<int>(gx), resolution - 2);
  cell.z = std::min(static_cast<int>(gz), resolution - 2);
  cell.fx = gx - static_cast<float>(cell.x);
  cell.fz = gz - static_cast<float>(cell.z);
  return cell;
}
}  // namespace

float TerrainCollider::LocalHeight(float x, float z) const {
  TakeTerrain();
  int n = resolution_;
  // The same fallback as in BuildShape: no usable samples means flat ground at the object's
  // height.
  if (n < 2 || heights_.size() != static_cast<size_t>(n) * static_cast<size_t>(n) || !(size_.x > 0) || !(size_.z > 0))
    return 0;
  Cell cell = CellAt(n, size_, x, z);
  auto at = [&](int ix, int iz) { return std::clamp(heights_[static_cast<size_t>(iz * n + ix)], 0.0f, 1.0f); };
  // With h00 = 0, h10 = 0.4, h11 = 0.6, fx = 0.5 and fz = 0.25 the first triangle applies: 0.5 x
  // 0.4 + 0.25 x 0.2 = 0.25, or 2.5 units up when size.y is 10.
  float h00 = at(cell.x, cell.z), h10 = at(cell.x + 1, cell.z);
  float h01 = at(cell.x, cell.z + 1), h11 = at(cell.x + 1, cell.z + 1);
  // Triangles (0,0)-(1,0)-(1,1) where fx >= fz, and (0,0)-(1,1)-(0,1) otherwise.
  float h = cell.fx >= cell.fz ? h00 + cell.fx * (h10 - h00) + cell.fz * (h11 - h10)
                               : h00 + cell.fz * (h01 - h00) + cell.fx * (h11 - h01);
  return h * size_.y;
}

float TerrainCollider::SampleHeight(float worldX, float worldZ) const {
  Vec3 corner = Position();
  return corner.y + LocalHeight(worldX - corner.x, worldZ - corner.z);
}

// The normal is constant over a triangle and jumps at its edges; it is not smoothed between
// samples.
Vec3 TerrainCollider::SurfaceNormal(float worldX, float worldZ) const {
  TakeTerrain();
  int n = resolution_;
  if (n < 2 || heights_.size() != static_cast<size_t>(n) * static_cast<size_t>(n) || !(size_.x > 0) || !(size_.z > 0))
    return Vector3::up;
  Vec3 corner = Position();
  Cell cell = CellAt(n, size_, worldX - corner.x, worldZ - corner.z);
  // Unlike in LocalHeight, samples are scaled at once, since a slope needs height and distance in
  // the same units.
  auto at = [&](int ix, int iz) {
    return std::clamp(heights_[static_cast<size_t>(iz * n + ix)], 0.0f, 1.0f) * size_.y;
  };
  float stepX = size_.x / static_cast<float>(n - 1);
  float stepZ = size_.z / static_cast<float>(n - 1);
  float h00 = at(cell.x, cell.z), h10 = at(cell.x + 1, cell.z);
  float h01 = at(cell.x, cell.z + 1), h11 = at(cell.x + 1, cell.z + 1);
  // Each slope is taken along an edge of the triangle under the point. With steps of 2 and h00 =
  // 0, h10 = 4, h11 = 6, the first triangle has slopes 2 and 1, so the normal points along (-2, 1,
  // -1).
  float slopeX = cell.fx >= cell.fz ? (h10 - h00) / stepX : (h11 - h01) / stepX;
  float slopeZ = cell.fx >= cell.fz ? (h11 - h10) / stepZ : (h01 - h00) / stepZ;
  return Normalized(Vec3(-slopeX, 1, -slopeZ));
}

// Takes trees unchecked; BuildTrees leaves out the unusable ones when the shape is made.
void TerrainCollider::SetTrees(std::vector<TerrainTree> trees) {
  trees_ = std::move(trees);
  ShapeChanged();
}

Vec3 TerrainCollider::TreeWorldPosition(const TerrainTree& tree) const {
  return Scale(tree.position, Size()) + Position();
}

// Hands out the fields themselves, past the checks in SetHeights, which is why the readers test
// the sample count again.
void TerrainCollider::VisitFields(FieldVisitor& visitor) {
  Base::VisitFields(visitor);
  visitor.Field("resolution", resolution_);
  visitor.Field("size", size_);
  visitor.Field("heights", heights_);
  visitor.Field("trees", trees_);
}

}  // namespace morkel
