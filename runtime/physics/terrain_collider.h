// terrain_collider.h: the ground of a terrain as a heightfield, and the trunks of its trees as upright
// capsules; rays, sweeps, overlaps and bodies meet both, and every hit on either names this collider.
//
// Layout: the terrain starts at its object's world position and extends `size.x` along +X and `size.z`
// along +Z; heights are `resolution` x `resolution` samples in 0..1 of `size.y`, row by row along +X,
// rows following +Z: heights[z * resolution + x]. Each cell is two triangles split along the diagonal
// from (x, z) to (x + 1, z + 1); SampleHeight follows those triangles exactly. Rotation and scale of the
// object are ignored. With no heights the ground is flat at the object's height.
//
// With a Heightfield (a terrain's ground and trees, such as the drawn Terrain) on the same object, the collider follows it: its ground,
// size and trees are read from that terrain again whenever they change there (trunks from the tree
// prototypes' trunk radius and height, times each tree's width and height scale), and the collider's own
// fields are overwritten by them.
#pragma once

#include "runtime/physics/collider.h"

#include <vector>

namespace morkel {

// The trunk of one tree: an upright capsule standing on `position`, given relative to the terrain with
// each axis in 0..1 (world position = position x terrain size + terrain position). A radius or height
// of zero gives no trunk (bushes).
struct TerrainTree {
  Vec3 position{0, 0, 0};
  float radius = 0.25f;
  float height = 2.5f;

  bool operator==(const TerrainTree&) const = default;
  void VisitFields(FieldVisitor& visitor);
};

class TerrainCollider : public Collider {
  MORKEL_COMPONENT(TerrainCollider, Collider)

 public:
  ColliderKind Kind() const override { return ColliderKind::Terrain; }

  int Resolution() const {
    TakeTerrain();
    return resolution_;
  }
  Vec3 Size() const {
    TakeTerrain();
    return size_;
  }
  const std::vector<float>& Heights() const {
    TakeTerrain();
    return heights_;
  }
  // Replaces the ground. False (logged, nothing changes) unless resolution >= 2, heights.size() is
  // resolution squared, every height is finite, and size.x and size.z are positive.
  bool SetHeights(int resolution, Vec3 size, std::vector<float> heights);

  // The corner at sample (0, 0) in the world.
  Vec3 Position() const;
  // World y of the ground at world (x, z), clamped to the terrain's edges.
  float SampleHeight(float worldX, float worldZ) const;
  // Upward unit normal of the ground triangle at world (x, z).
  Vec3 SurfaceNormal(float worldX, float worldZ) const;

  // The tree set, read and replaced as a whole; the trunks' collision follows at once.
  const std::vector<TerrainTree>& Trees() const {
    TakeTerrain();
    return trees_;
  }
  void SetTrees(std::vector<TerrainTree> trees);
  // World position of a tree's base.
  Vec3 TreeWorldPosition(const TerrainTree& tree) const;

  // Takes the ground and trees of a Terrain on the same object when they changed there (the world does
  // this before every step and query; the accessors above read them too, and the world's shape follows
  // at its next look).
  void FollowTerrain();

  void OnEnable() override;
  void VisitFields(FieldVisitor& visitor) override;

 private:
  // Height above Position().y at terrain-local (x, z), clamped to the grid.
  float LocalHeight(float x, float z) const;
  // Copies the followed ground and trees when they changed there; true when they did.
  bool TakeTerrain() const;

  // Mutable: a followed terrain may replace them on any read.
  mutable int resolution_ = 0;
  mutable Vec3 size_{100, 10, 100};
  mutable std::vector<float> heights_;
  mutable std::vector<TerrainTree> trees_;
  mutable Transient<bool> following_;
  mutable Transient<uint64_t> heightsSeen_;
  mutable Transient<uint64_t> treesSeen_;
  mutable Transient<bool> shapeStale_;  // copies taken that the world's shape has not followed yet
};

}  // namespace morkel
