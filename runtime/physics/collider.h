// collider.h: the collision shapes a game object can carry: boxes, spheres, capsules and static triangle
// meshes (the terrain's heightfield and the character controller's capsule have their own headers).
//
// A collider takes part in the world while it is enabled and its object is active. It follows the pose of
// its object (position, rotation and the lossy scale) however that pose was written, before the next
// step or query. A collider on the object of a Rigidbody, or on any object below it, belongs to the
// nearest such body: box, sphere and capsule colliders become parts of the body's shape; triggers,
// meshes and terrains never join a body's shape and follow its pose instead.
//
// Shape sizes are refused (one log line, nothing changes) when zero, negative or not finite.
#pragma once

#include "runtime/core/component.h"
#include "runtime/physics/physics_types.h"

#include <vector>

namespace morkel {

class PhysicsWorldImpl;
class Rigidbody;
namespace physics_detail {
struct ColliderNode;
}

enum class ColliderKind { Box, Sphere, Capsule, Mesh, Terrain, Controller };

class Collider : public Component {
  MORKEL_ABSTRACT_COMPONENT(Collider, Component)

 public:
  ~Collider() override;

  virtual ColliderKind Kind() const = 0;

  // A trigger reports overlaps (OnTriggerEnter/Stay/Exit) instead of colliding.
  bool IsTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);
  // The shape's offset in the object's local space (boxes, spheres, capsules, controllers).
  Vec3 Center() const { return center_; }
  void SetCenter(Vec3 center);
  // Surface material: friction and bounciness combine by product between the two colliders. Parts of one
  // body share the material of the body's first part.
  float Friction() const { return friction_; }
  void SetFriction(float friction);
  float Bounciness() const { return bounciness_; }
  void SetBounciness(float bounciness);

  // The body this collider belongs to, or nullptr (also while the collider is not in the world).
  Rigidbody* AttachedRigidbody() const;
  // The world box around the shape (with a terrain's trees); an empty box at the object while the
  // collider is not in the world.
  Bounds GetBounds() const;

  void OnEnable() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& visitor) override;

 protected:
  // Call after a change of shape; the world rebuilds it before its next step or query.
  void ShapeChanged();
  // Logs the refusal of a bad value for `what`.
  void Refuse(const char* what) const;

 private:
  friend class PhysicsWorldImpl;

  bool isTrigger_ = false;
  Vec3 center_{0, 0, 0};
  float friction_ = 0.6f;
  float bounciness_ = 0;
  Transient<physics_detail::ColliderNode*> node_;
};

class BoxCollider : public Collider {
  MORKEL_COMPONENT(BoxCollider, Collider)

 public:
  ColliderKind Kind() const override { return ColliderKind::Box; }
  Vec3 Size() const { return size_; }
  void SetSize(Vec3 size);
  void VisitFields(FieldVisitor& visitor) override;

 private:
  Vec3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
  MORKEL_COMPONENT(SphereCollider, Collider)

 public:
  ColliderKind Kind() const override { return ColliderKind::Sphere; }
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  void VisitFields(FieldVisitor& visitor) override;

 private:
  float radius_ = 0.5f;
};

// A capsule along one local axis (0 = X, 1 = Y, 2 = Z); `height` is the whole length with both caps
// (a height below twice the radius gives a sphere).
class CapsuleCollider : public Collider {
  MORKEL_COMPONENT(CapsuleCollider, Collider)

 public:
  ColliderKind Kind() const override { return ColliderKind::Capsule; }
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  float Height() const { return height_; }
  void SetHeight(float height);
  int Direction() const { return direction_; }
  void SetDirection(int axis);
  void VisitFields(FieldVisitor& visitor) override;

 private:
  float radius_ = 0.5f;
  float height_ = 2;
  int direction_ = 1;
};

// Static triangle geometry in the object's local space (scaled and turned with the object). Triangles
// collide on both faces. A mesh collider never becomes part of a body's shape: under a body it follows
// the body's pose as moving static geometry.
class MeshCollider : public Collider {
  MORKEL_COMPONENT(MeshCollider, Collider)

 public:
  ColliderKind Kind() const override { return ColliderKind::Mesh; }
  const std::vector<Vec3>& Vertices() const { return vertices_; }
  const std::vector<int>& Indices() const { return indices_; }
  // Three indices per triangle. Refused (logged, nothing changes) when the index count is not a
  // multiple of three, an index is out of range, a vertex is not finite, or there is no triangle.
  bool SetMesh(std::vector<Vec3> vertices, std::vector<int> indices);
  void VisitFields(FieldVisitor& visitor) override;

  // True when the vertices and indices describe at least one triangle and nothing is out of range.
  static bool IsValidMesh(const std::vector<Vec3>& vertices, const std::vector<int>& indices);

 private:
  std::vector<Vec3> vertices_;
  std::vector<int> indices_;
};

}  // namespace morkel
