// terrain.h: a heightfield terrain with its tree instances. This one component is the terrain's data
// (read by colliders and the game as well as the renderer) and its look; it is drawn while enabled.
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
#include "runtime/render/mesh.h"

#include <memory>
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

class Terrain : public Component {
  MORKEL_COMPONENT(Terrain, Component)

 public:
  // The first enabled terrain on an active object (in the order they were enabled); nullptr when none.
  static Terrain* Active();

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

  // Renderer side: the surface mesh in terrain-local space, rebuilt after the heights change.
  std::shared_ptr<const Mesh> SurfaceMesh() const;

  void VisitFields(FieldVisitor& visitor) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void EnsureHeights() const;
  void EnsureTrees() const;
  Color SurfaceColor(float height, float slopeDegrees, Vec3 localCentre) const;

  mutable int resolution_ = 65;
  Vec3 size_{200, 40, 200};
  mutable std::vector<float> heights_;
  int noiseSeed_ = 0;
  float noiseFeatureSize_ = 80;
  int noiseOctaves_ = 4;
  float flattenRadius_ = 0;   // metres round the centre levelled to flattenHeight
  float flattenHeight_ = 0.2f;

  Color sandColor_{0.78f, 0.72f, 0.52f, 1};
  Color grassColor_{0.37f, 0.55f, 0.25f, 1};
  Color grassColor2_{0.5f, 0.58f, 0.28f, 1};
  Color rockColor_{0.52f, 0.49f, 0.45f, 1};
  Color snowColor_{0.93f, 0.95f, 0.97f, 1};
  float sandHeight_ = 0.05f;
  float snowHeight_ = 2;      // above 1: no snow
  float rockSlope_ = 40;      // degrees

  std::vector<TreePrototype> prototypes_{{"tree_pine", 0.2f, 2.5f}, {"tree_broadleaf", 0.24f, 2.5f},
                                         {"tree_bush", 0, 0}};
  mutable std::vector<TreeInstance> trees_;
  int treeCount_ = 0;
  int treeSeed_ = 1;
  float treeMaxSlope_ = 28;
  float treeMinHeight_ = 0.08f;  // normalised

  mutable bool heightsMade_ = false;
  mutable bool treesMade_ = false;
  mutable Transient<uint64_t> heightsVersion_;
  mutable Transient<uint64_t> treesVersion_;
  mutable Transient<std::shared_ptr<const Mesh>> mesh_;
  mutable Transient<uint64_t> meshVersion_;
};

}  // namespace morkel
