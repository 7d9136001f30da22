// heightfield.cpp: terrain heights (given or made from noise), height sampling and tree scattering.
#include "runtime/terrain/heightfield.h"

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/registry.h"

#include <stb_perlin.h>

#include <algorithm>
#include <cmath>

namespace morkel {

// Keeps a terrain's ground as a square grid of normalised heights and its trees as normalised
// positions, and answers height, normal and placement queries from them. Both sets are made
// lazily: const readers go through EnsureHeights or EnsureTrees, which fill mutable members on
// first use and then return early. Scattering trees needs finished heights, since each candidate
// is tested against the sampled height and slope. Version counters rise when data is replaced or
// generated, so a holder of derived data can tell that it is stale.
MORKEL_DEFINE_MESSAGES(Heightfield);

namespace {

// A small deterministic generator (the game's own random sequence is left untouched).
class Scatter {
 public:
  // Mixing the seed spreads small neighbouring seeds such as 1 and 2 far apart before the first
  // draw.
  explicit Scatter(uint32_t seed) : state_(seed * 747796405u + 2891336453u) {}
  float Next() {  // [0, 1)
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Keeping the top 24 bits makes the value exact in a float, so the largest result is 16777215
    // / 16777216 and 1 is never returned.
    return (state_ >> 8) / 16777216.0f;
  }
  float Range(float low, float high) { return low + (high - low) * Next(); }

 private:
  uint32_t state_;
};

float Fbm(float x, float z, int seed, int octaves) {
  // Offsetting by the seed moves to an unrelated part of the noise field.
  float offset = static_cast<float>(seed % 997) * 17.31f;
  // The seed also picks the y slice of the 3D noise, so seeds with the same remainder modulo 997
  // still differ.
  return stb_perlin_fbm_noise3(x + offset, 0.37f * seed, z - offset, 2.0f, 0.5f, octaves);
}

}  // namespace

void TreeInstance::VisitFields(FieldVisitor& visitor) {
  visitor.Field("position", position);
  visitor.Field("widthScale", widthScale);
  visitor.Field("heightScale", heightScale);
  visitor.Field("rotation", rotation);
  visitor.Field("color", color);
  visitor.Field("prototypeIndex", prototypeIndex);
}

void TreePrototype::VisitFields(FieldVisitor& visitor) {
  visitor.Field("mesh", mesh);
  visitor.Field("trunkRadius", trunkRadius);
  visitor.Field("trunkHeight", trunkHeight);
}

int Heightfield::Resolution() const {
  EnsureHeights();
  return resolution_;
}

void Heightfield::SetSize(Vec3 size) {
  // The lower bound keeps later divisions by the size away from zero. Existing heights stay as
  // they are; tree positions are fractions of the size, so the trees move too and both versions
  // rise.
  size_ = Max(size, Vec3(0.01f));
  ++*heightsVersion_;
  ++*treesVersion_;
}

const std::vector<float>& Heightfield::Heights() const {
  EnsureHeights();
  return heights_;
}

float Heightfield::HeightAt(int x, int z) const {
  EnsureHeights();
  x = std::clamp(x, 0, resolution_ - 1);
  z = std::clamp(z, 0, resolution_ - 1);
  return heights_[static_cast<size_t>(z) * resolution_ + x];
}

bool Heightfield::SetHeights(int resolution, std::vector<float> heights) {
  if (resolution < 2 || heights.size() != static_cast<size_t>(resolution) * resolution) {
    LogError("Terrain on '" + Name() + "': " + std::to_string(heights.size()) + " heights do not fill a " +
             std::to_string(resolution) + " x " + std::to_string(resolution) + " grid");
    return false;
  }
  // Runs only after the size check, so a rejected call leaves the old heights untouched. NaN and
  // infinity become 0.
  for (float& height : heights) height = std::isfinite(height) ? Clamp01(height) : 0;
  resolution_ = resolution;
  heights_ = std::move(heights);
  heightsMade_ = true;
  ++*heightsVersion_;
  return true;
}

void Heightfield::EnsureHeights() const {
  size_t count = static_cast<size_t>(resolution_) * resolution_;
  if (resolution_ >= 2 && heights_.size() == count) {
    // Given heights are cleaned once, on first use; the version does not change on this path.
    if (!heightsMade_)
      for (float& height : heights_) height = std::isfinite(height) ? Clamp01(height) : 0;
    heightsMade_ = true;
    return;
  }
  if (!heights_.empty())
    LogError("Terrain on '" + Name() + "': " + std::to_string(heights_.size()) + " heights do not fill a " +
             std::to_string(resolution_) + " x " + std::to_string(resolution_) + " grid; using noise");
  heightsMade_ = true;
  resolution_ = std::clamp(resolution_, 2, 1025);
  int n = resolution_;
  // Without a seed the whole ground is flat at flattenHeight_.
  heights_.assign(static_cast<size_t>(n) * n, noiseSeed_ ? 0.0f : flattenHeight_);
  if (noiseSeed_ != 0) {
    float feature = std::max(noiseFeatureSize_, 1.0f);
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        // Dividing by n - 1 puts the last sample on the far edge: with size 200 and n = 65, x = 64
        // gives 200. Coordinates are local, so moving the terrain keeps its shape.
        float worldX = size_.x * x / (n - 1), worldZ = size_.z * z / (n - 1);
        float value = Fbm(worldX / feature, worldZ / feature, noiseSeed_, std::max(noiseOctaves_, 1));
        // fbm lies roughly in [-1, 1]; raising it gives broad valleys and rounder hill tops.
        float height = std::pow(Clamp01(value * 0.6f + 0.5f), 1.4f);
        heights_[static_cast<size_t>(z) * n + x] = height;
      }
  }
  if (flattenRadius_ > 0) {
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        float dx = size_.x * (static_cast<float>(x) / (n - 1) - 0.5f);
        float dz = size_.z * (static_cast<float>(z) / (n - 1) - 0.5f);
        float distance = std::sqrt(dx * dx + dz * dz);
        // With radius 20, ground within 20 of the centre is fully level, at 30 it is half blended,
        // and from 40 outwards it keeps its own height.
        float keep = SmoothStep(0, 1, (distance - flattenRadius_) / std::max(flattenRadius_, 1.0f));
        float& height = heights_[static_cast<size_t>(z) * n + x];
        height = Lerp(flattenHeight_, height, keep);
      }
  }
  ++*heightsVersion_;
}

Vec3 Heightfield::Position() const { return GetTransform().Position(); }

float Heightfield::SampleHeight(Vec3 world) const {
  EnsureHeights();
  Vec3 local = world - Position();
  int n = resolution_;
  float gx = std::clamp(local.x / size_.x, 0.0f, 1.0f) * (n - 1);
  float gz = std::clamp(local.z / size_.z, 0.0f, 1.0f) * (n - 1);
  // Stopping at n - 2 keeps x + 1 and z + 1 in the grid; on the far edge the last cell is used
  // with a fraction of 1.
  int x = std::min(static_cast<int>(gx), n - 2), z = std::min(static_cast<int>(gz), n - 2);
  float fx = gx - x, fz = gz - z;
  float h00 = HeightAt(x, z), h10 = HeightAt(x + 1, z), h01 = HeightAt(x, z + 1), h11 = HeightAt(x + 1, z + 1);
  // Picks the triangle by the side of the diagonal. With h00 = 0, h10 = 1, h11 = 0, fx = 0.75 and
  // fz = 0.25 the result is 0.75 - 0.25 = 0.5. On the diagonal both formulas agree, so there is no
  // step.
  float height = fx > fz ? h00 + fx * (h10 - h00) + fz * (h11 - h10) : h00 + fz * (h01 - h00) + fx * (h11 - h01);
  return height * size_.y;
}

Vec3 Heightfield::SurfaceNormal(Vec3 world) const {
  EnsureHeights();
  Vec3 local = world - Position();
  int n = resolution_;
  float cellX = size_.x / (n - 1), cellZ = size_.z / (n - 1);
  float gx = std::clamp(local.x / size_.x, 0.0f, 1.0f) * (n - 1);
  float gz = std::clamp(local.z / size_.z, 0.0f, 1.0f) * (n - 1);
  int x = std::min(static_cast<int>(gx), n - 2), z = std::min(static_cast<int>(gz), n - 2);
  auto corner = [&](int cx, int cz) { return Vec3(cx * cellX, HeightAt(cx, cz) * size_.y, cz * cellZ); };
  Vec3 a = corner(x, z), c = corner(x + 1, z + 1);
  // Must choose the same triangle as SampleHeight, or normals would not match the sampled surface.
  Vec3 b = gx - x > gz - z ? corner(x + 1, z) : corner(x, z + 1);
  Vec3 normal = Normalized(Cross(b - a, c - a));
  // The two triangles wind in opposite directions, so one cross product points down and is
  // flipped.
  return normal.y < 0 ? -normal : normal;
}

const std::vector<TreeInstance>& Heightfield::TreeInstances() const {
  EnsureTrees();
  return trees_;
}

void Heightfield::SetTreeInstances(std::vector<TreeInstance> trees) {
  trees_ = std::move(trees);
  // Marks the set as made, so an empty list stays empty instead of being scattered again.
  treesMade_ = true;
  ++*treesVersion_;
}

void Heightfield::EnsureTrees() const {
  if (treesMade_) return;
  // Set before the early return, so given trees, or a terrain without any, are settled on the
  // first call.
  treesMade_ = true;
  if (!trees_.empty() || treeCount_ <= 0 || prototypes_.empty()) return;
  EnsureHeights();
  Scatter random(static_cast<uint32_t>(treeSeed_));
  // Bounds the loop when few places qualify: 100 wanted trees get at most 2000 tries, and fewer
  // may be placed.
  int attempts = treeCount_ * 20;
  while (static_cast<int>(trees_.size()) < treeCount_ && attempts-- > 0) {
    TreeInstance tree;
    tree.position = Vec3(random.Range(0.02f, 0.98f), 0, random.Range(0.02f, 0.98f));
    float roll = random.Next();
    // A roll of 0.7 with three prototypes gives index 2; the upper bound guards against rounding
    // up to the count.
    tree.prototypeIndex = std::min(static_cast<int>(roll * prototypes_.size()), static_cast<int>(prototypes_.size()) - 1);
    float scale = random.Range(0.8f, 1.35f);
    tree.widthScale = scale * random.Range(0.9f, 1.1f);
    tree.heightScale = scale;
    tree.rotation = random.Range(0, 360);
    float shade = random.Range(0.85f, 1.1f);
    tree.color = Color(shade, shade * random.Range(0.95f, 1.05f), shade, 1);
    Vec3 world = Position() + tree.position * size_;
    float height = SampleHeight(world) / size_.y;
    Vec3 dx(world.x - Position().x - size_.x * 0.5f, 0, world.z - Position().z - size_.z * 0.5f);
    // Keeps trees a fifth of the radius beyond the level area. All random draws come before the
    // rejections, so each attempt uses the same number of them.
    if (flattenRadius_ > 0 && Magnitude(dx) < flattenRadius_ * 1.2f) continue;
    float slope = Angle(SurfaceNormal(world), Vector3::up);
    if (slope > treeMaxSlope_ || height < treeMinHeight_ || height > snowHeight_) continue;
    // The height is stored with the tree, so a later SetHeights does not move it.
    tree.position.y = height;
    trees_.push_back(tree);
  }
  ++*treesVersion_;
}

Vec3 Heightfield::TreeWorldPosition(const TreeInstance& tree) const { return Position() + tree.position * size_; }

void Heightfield::VisitFields(FieldVisitor& visitor) {
  Base::VisitFields(visitor);
  visitor.Field("resolution", resolution_);
  visitor.Field("size", size_);
  // Visits the raw member without EnsureHeights, so noise heights not yet made appear as an empty
  // list.
  visitor.Field("heights", heights_);
  visitor.Field("noiseSeed", noiseSeed_);
  visitor.Field("noiseFeatureSize", noiseFeatureSize_);
  visitor.Field("noiseOctaves", noiseOctaves_);
  visitor.Field("flattenRadius", flattenRadius_);
  visitor.Field("flattenHeight", flattenHeight_);
}

void Heightfield::VisitTreeFields(FieldVisitor& visitor) {
  visitor.Field("treePrototypes", prototypes_);
  visitor.Field("trees", trees_);
  visitor.Field("treeCount", treeCount_);
  visitor.Field("treeSeed", treeSeed_);
  visitor.Field("treeMaxSlope", treeMaxSlope_);
  visitor.Field("treeMinHeight", treeMinHeight_);
}

}  // namespace morkel
