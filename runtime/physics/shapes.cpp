// shapes.cpp: Bullet shapes made from the colliders' sizes and their objects' lossy scale.
#include "runtime/physics/world_internal.h"

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

namespace morkel {

using namespace physics_detail;

namespace {

// Upper limit only: BuildShape picks a smaller margin for thin boxes.
constexpr float kBoxMargin = 0.04f;

// False for NaN and infinity as well as for zero and below, so one test covers every bad size.
bool Positive(float value) { return std::isfinite(value) && value > 0; }

float MaxOf(Vec3 v) { return std::max({v.x, v.y, v.z}); }

// Height runs from tip to tip, both caps included. Radius 0.5 and height 2 leave a cylinder of 1,
// so the volume is 0.785 + 0.524 = 1.309; a height under twice the radius counts as a plain
// sphere.
float CapsuleVolume(float radius, float height) {
  float cylinder = std::max(height - 2 * radius, 0.0f);
  return kPi * radius * radius * cylinder + 4.0f / 3.0f * kPi * radius * radius * radius;
}

// Bullet wants the length between the cap centres, not the full height, so callers take off twice
// the radius first. Any axis other than 0 or 2 gives a capsule along y.
std::unique_ptr<btCollisionShape> MakeCapsule(int axis, float radius, float cylinder) {
  switch (axis) {
    case 0: return std::make_unique<btCapsuleShapeX>(radius, cylinder);
    case 2: return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
    default: return std::make_unique<btCapsuleShape>(radius, cylinder);
  }
}

}  // namespace

// Warns on the first refusal only; the flag stays set until BuildShape succeeds, so retrying a bad
// collider does not flood the log. Returns false so that BuildShape can return the call directly.
bool PhysicsWorldImpl::Reject(ColliderNode& node, const std::string& why) {
  if (!node.shapeRefused) {
    const Collider& collider = *node.collider;
    runtime_.GetLog().Warning(std::string(collider.TypeName()) + " on '" + collider.Name() +
                              "' left out of the world: " + why);
  }
  node.shapeRefused = true;
  return false;
}

// Rebuilds the node from nothing. The old shape goes before the arrays it points into, and the
// tree compound before its trunks. After a refusal the node has no shape and a volume of zero.
bool PhysicsWorldImpl::BuildShape(ColliderNode& node) {
  node.shape.reset();
  node.meshArrays.reset();
  node.meshVertices.clear();
  node.meshIndices.clear();
  node.heights.clear();
  node.treeShape.reset();
  node.treeParts.clear();
  node.volume = 0;

  Collider& collider = *node.collider;
  Vec3 lossy = collider.GetTransform().LossyScale();
  Vec3 scale{std::abs(lossy.x), std::abs(lossy.y), std::abs(lossy.z)};
  node.scale = scale;
  ColliderKind kind = collider.Kind();
  bool scaled = kind != ColliderKind::Terrain;
  // Terrain skips this test because its object's scale is ignored. The negated form also catches
  // NaN.
  if (scaled && !(Positive(scale.x) && Positive(scale.y) && Positive(scale.z)))
    return Reject(node, "its object's scale is zero or not finite");

  switch (kind) {
    case ColliderKind::Box: {
      Vec3 half = Scale(static_cast<BoxCollider&>(collider).Size(), scale) * 0.5f;
      half = Vec3(std::abs(half.x), std::abs(half.y), std::abs(half.z));
      if (!(Positive(half.x) && Positive(half.y) && Positive(half.z)))
        return Reject(node, "its size is zero, negative or not finite");
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      // Bullet takes the margin out of the box's inside, so the outer size stays the same. A box
      // with a smallest half extent of 0.02 gets a margin of 0.01 instead of 0.04, which leaves it
      // a core.
      box->setMargin(std::min(kBoxMargin, 0.5f * std::min({half.x, half.y, half.z})));
      node.volume = 8 * half.x * half.y * half.z;
      node.shape = std::move(box);
      break;
    }
    case ColliderKind::Sphere: {
      // A sphere cannot be stretched, so the largest axis wins: radius 0.5 under scale (1, 2, 3)
      // becomes 1.5.
      float radius = static_cast<SphereCollider&>(collider).Radius() * MaxOf(scale);
      if (!Positive(radius)) return Reject(node, "its radius is zero, negative or not finite");
      node.shape = std::make_unique<btSphereShape>(radius);
      node.volume = 4.0f / 3.0f * kPi * radius * radius * radius;
      break;
    }
    case ColliderKind::Capsule: {
      auto& capsule = static_cast<CapsuleCollider&>(collider);
      int axis = capsule.Direction();
      float radial = 0;
      // The radius follows the larger of the two scales across the axis, the height the scale
      // along it. Along y with scale (2, 3, 1), radius 0.5 and height 2 become 1 and 6, with a
      // cylinder of 4.
      for (int i = 0; i < 3; ++i)
        if (i != axis) radial = std::max(radial, scale[i]);
      float radius = capsule.Radius() * radial;
      float height = capsule.Height() * scale[axis];
      if (!Positive(radius) || !(height >= 0) || !std::isfinite(height))
        return Reject(node, "its radius or height is zero, negative or not finite");
      node.shape = MakeCapsule(axis, radius, std::max(height - 2 * radius, 0.0f));
      node.volume = CapsuleVolume(radius, height);
      break;
    }
    case ColliderKind::Controller: {
      auto& controller = static_cast<CharacterController&>(collider);
      float radius = controller.WorldRadius();
      float height = controller.WorldHeight();
      if (!Positive(radius) || !Positive(height))
        return Reject(node, "its radius or height is zero, negative or not finite");
      // Upright whatever the collider's settings, and the volume stays zero.
      node.shape = MakeCapsule(1, radius, std::max(height - 2 * radius, 0.0f));
      break;
    }
    case ColliderKind::Mesh: {
      auto& mesh = static_cast<MeshCollider&>(collider);
      if (!MeshCollider::IsValidMesh(mesh.Vertices(), mesh.Indices())) return Reject(node, "it has no valid triangles");
      node.meshVertices.reserve(mesh.Vertices().size() * 3);
      for (Vec3 vertex : mesh.Vertices()) {
        // The signed scale is used here, so a mirrored object gets a mirrored mesh. It is baked
        // into the vertices, and the shape itself needs no scaling.
        Vec3 v = Scale(vertex, lossy);
        node.meshVertices.insert(node.meshVertices.end(), {v.x, v.y, v.z});
      }
      node.meshIndices = mesh.Indices();
      // Bullet keeps pointers into both vectors and copies nothing, so they must not be resized or
      // freed while the shape lives.
      node.meshArrays = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(node.meshIndices.size() / 3), node.meshIndices.data(), 3 * static_cast<int>(sizeof(int)),
          static_cast<int>(mesh.Vertices().size()), node.meshVertices.data(), 3 * static_cast<int>(sizeof(btScalar)));
      node.shape = std::make_unique<btBvhTriangleMeshShape>(node.meshArrays.get(), true);
      break;
    }
    case ColliderKind::Terrain: {
      auto& terrain = static_cast<TerrainCollider&>(collider);
      int resolution = terrain.Resolution();
      Vec3 size = terrain.Size();
      if (!Positive(size.x) || !Positive(size.z) || !(size.y >= 0) || !std::isfinite(size.y))
        return Reject(node, "its size is zero, negative or not finite");
      // Keeps some thickness in the bounds when the terrain is perfectly flat (size.y of zero).
      float top = std::max(size.y, 0.001f);
      const std::vector<float>& heights = terrain.Heights();
      // Without a full square of samples the ground becomes one flat cell of 2 x 2 zeros, still
      // spread over the whole size.
      if (resolution < 2 || heights.size() != static_cast<size_t>(resolution) * static_cast<size_t>(resolution)) {
        resolution = 2;
        node.heights.assign(4, 0.0f);
      } else {
        node.heights.reserve(heights.size());
        for (float height : heights) node.heights.push_back(std::clamp(height, 0.0f, 1.0f) * size.y);
      }
      // The shape reads node.heights in place. The last argument splits each cell along the
      // diagonal that LocalHeight assumes. Bullet centres the field on its bounds: with size (100,
      // 10, 100) the shape's origin lies (50, 5, 50) from the terrain's corner.
      auto field =
          std::make_unique<btHeightfieldTerrainShape>(resolution, resolution, node.heights.data(), 0.0f, top, 1, true);
      // Bullet spaces samples one unit apart, so this stretches them: 101 samples over 200 units
      // give cells of 2. Y stays 1 because the heights were already multiplied by size.y.
      field->setLocalScaling(
          btVector3(size.x / static_cast<float>(resolution - 1), 1, size.z / static_cast<float>(resolution - 1)));
      node.shape = std::move(field);
      BuildTrees(node);
      break;
    }
  }
  // A raw pointer back to the node, so the node must keep its address while the shape exists.
  node.shape->setUserPointer(&node);
  node.shapeRefused = false;
  return true;
}

// The trunks form a compound of their own, placed relative to the terrain's corner and not to the
// heightfield's centre. The compound does not own its children; treeParts does, and must outlive
// it.
void PhysicsWorldImpl::BuildTrees(ColliderNode& node) {
  auto& terrain = static_cast<TerrainCollider&>(*node.collider);
  Vec3 size = terrain.Size();
  node.treeShape = std::make_unique<btCompoundShape>(true, static_cast<int>(terrain.Trees().size()));
  for (const TerrainTree& tree : terrain.Trees()) {
    // A bad or zero-sized trunk is dropped alone; the ground and the other trees stay.
    if (!Positive(tree.radius) || !Positive(tree.height) || !IsFinite(tree.position)) continue;
    auto trunk = MakeCapsule(1, tree.radius, std::max(tree.height - 2 * tree.radius, 0.0f));
    trunk->setUserPointer(&node);
    btTransform place = btTransform::getIdentity();
    // A capsule's origin is its middle, so it is raised by half its height to stand on the
    // position. Position (0.5, 0.2, 0.5) in size (100, 10, 100) with height 2.5 gives (50, 3.25,
    // 50).
    place.setOrigin(ToBt(Scale(tree.position, size) + Vec3(0, tree.height * 0.5f, 0)));
    node.treeShape->addChildShape(place, trunk.get());
    node.treeParts.push_back(std::move(trunk));
  }
}

}  // namespace morkel
