// heightfield.h: a terrain's ground and trees as data: heights (given or made from noise), height
// sampling and tree scattering. The renderer draws it (Terrain) and colliders stand on it.
//
// Layout: the terrain starts at its object's world position and extends `size.x` along +X and
// `size.z` along +Z; heights are `resolution` x `resolution` samples in 0..1 of `size.y`, row by row
// along +X, rows following +Z: heights[z * resolution + x]. Each cell is two triangles split along the
// diagonal from (x, z) to (x + 1, z + 1); SampleHeight follows those triangles exactly. Rotation and
// scale of the object are ignored.
//
// Content may give the heights, or leave them empty and give a noise seed: the heights are then made
// from that seed on first use (the same on every machine). Tree instances likewise: empty with a
// treeCount > 0 scatters that many trees from treeSeed on first use.
#pragma once

#include "runtime/core/component.h"
#include "runtime/math/math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace morkel {

struct TreeInstance {
  Vec3 position{0, 0, 0};  // relative to the terrain, each axis 0..1 (y of the terrain's height)
  float widthScale = 1;
  float heightScale = 1;
  float rotation = 0;      // degrees about +Y
  Color color = Color::White();  // tint multiplied into the tree's colours
  int prototypeIndex = 0;

  bool operator==(const TreeInstance&) const = default;
  void VisitFields(FieldVisitor& visitor);
};

struct TreePrototype {
  std::string mesh = "tree_pine";  // a mesh primitive name
  float trunkRadius = 0.25f;       // at scale 1, for colliders; 0 for none
  float trunkHeight = 2.5f;

  void VisitFields(FieldVisitor& visitor);
};

class Heightfield : public Component {
  MORKEL_ABSTRACT_COMPONENT(Heightfield, Component)

 public:
  int Resolution() const;
  Vec3 Size() const { return size_; }
  void SetSize(Vec3 size);
  // Normalised heights (see the layout above).
  const std::vector<float>& Heights() const;
  float HeightAt(int x, int z) const;  // normalised; indices clamped to the grid
  // Replaces the heights; false (logged) unless resolution >= 2 and heights.size() == resolution^2.
  bool SetHeights(int resolution, std::vector<float> heights);
  uint64_t HeightsVersion() const { return *heightsVersion_; }

  Vec3 Position() const;  // the corner at (0, 0) in the world
  // Height of the surface at world (x, z) above the terrain's position (clamped to the terrain's edges).
  float SampleHeight(Vec3 world) const;
  // World y of the surface at world (x, z).
  float SurfaceY(Vec3 world) const { return Position().y + SampleHeight(world); }
  // Upward unit normal of the surface triangle at world (x, z).
  Vec3 SurfaceNormal(Vec3 world) const;

  const std::vector<TreeInstance>& TreeInstances() const;
  void SetTreeInstances(std::vector<TreeInstance> trees);
  uint64_t TreesVersion() const { return *treesVersion_; }
  const std::vector<TreePrototype>& TreePrototypes() const { return prototypes_; }
  // World position of a tree's base.
  Vec3 TreeWorldPosition(const TreeInstance& tree) const;

  // The ground's fields; a drawn terrain adds its look after them.
  void VisitFields(FieldVisitor& visitor) override;

 protected:
  void EnsureHeights() const;
  // The fields of the tree set (after the look's in a drawn terrain's list).
  void VisitTreeFields(FieldVisitor& visitor);

  mutable int resolution_ = 65;
  Vec3 size_{200, 40, 200};
  mutable std::vector<float> heights_;
  int noiseSeed_ = 0;
  float noiseFeatureSize_ = 80;
  int noiseOctaves_ = 4;
  float flattenRadius_ = 0;   // metres round the centre levelled to flattenHeight
  float flattenHeight_ = 0.2f;
  float snowHeight_ = 2;      // normalised; no trees above it (above 1: none left out)

  std::vector<TreePrototype> prototypes_{{"tree_pine", 0.2f, 2.5f}, {"tree_broadleaf", 0.24f, 2.5f},
                                         {"tree_bush", 0, 0}};
  mutable std::vector<TreeInstance> trees_;
  int treeCount_ = 0;
  int treeSeed_ = 1;
  float treeMaxSlope_ = 28;
  float treeMinHeight_ = 0.08f;  // normalised

  mutable Transient<uint64_t> heightsVersion_;

 private:
  void EnsureTrees() const;

  mutable bool heightsMade_ = false;
  mutable bool treesMade_ = false;
  mutable Transient<uint64_t> treesVersion_;
};

}  // namespace morkel
