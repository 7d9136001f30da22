// collider.cpp: the collider components: joining the world while enabled, their fields, and refusing bad
// sizes.
#include "runtime/physics/world_internal.h"

#include "runtime/core/game_object.h"
#include "runtime/core/registry.h"

#include <cmath>

namespace morkel {

using namespace physics_detail;

// Setters check a value, store it and tell the PhysicsWorldImpl what has to be redone; they build
// no shape themselves. OnEnable hands the collider to the world, while OnDisable and the
// destructor take it out. In between, node_ links the collider to its entry there, and a null
// node_ means there is nothing to rebuild or look up. Changes of size, centre or trigger flag go
// through ShapeChanged, friction and bounciness through MaterialChanged. The getters that depend
// on the world call Sync first, so they answer for the current poses.
MORKEL_DEFINE_MESSAGES(Collider);
MORKEL_REGISTER_COMPONENT(BoxCollider);
MORKEL_REGISTER_COMPONENT(SphereCollider);
MORKEL_REGISTER_COMPONENT(CapsuleCollider);
MORKEL_REGISTER_COMPONENT(MeshCollider);

namespace {
// The finite test is what stops infinity, which would pass the comparison; NaN, zero and negative
// values fail as well.
bool Positive(float value) { return std::isfinite(value) && value > 0; }
}  // namespace

Collider::~Collider() {
  // Only a collider that still has a node needs removing; after an OnDisable that cleared it, this
  // does nothing.
  if (*node_)
    if (PhysicsWorldImpl* world = PhysicsWorldImpl::Find(*this)) world->Remove(*this);
}

void Collider::OnEnable() {
  if (PhysicsWorldImpl* world = PhysicsWorldImpl::Of(*this)) world->Add(*this);
}

void Collider::OnDisable() {
  if (PhysicsWorldImpl* world = PhysicsWorldImpl::Find(*this)) world->Remove(*this);
}

void Collider::ShapeChanged() {
  // Without a node there is no built shape to refresh, so the new value just stays in the field.
  if (*node_)
    if (PhysicsWorldImpl* world = PhysicsWorldImpl::Find(*this)) world->ShapeChanged(*this);
}

void Collider::Refuse(const char* what) const {
  std::string line = std::string(TypeName()) + " on '" + Name() + "': refused a bad " + what;
  // An object without a runtime has no log of its own, so the line goes to the global one instead.
  if (Runtime* runtime = GetGameObject().GetRuntime())
    runtime->GetLog().Warning(line);
  else
    LogWarning(line);
}

void Collider::SetIsTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  ShapeChanged();
}

void Collider::SetCenter(Vec3 center) {
  // The check comes before the comparison and the store, so a refused value leaves both the old
  // centre and the built shape as they were.
  if (!IsFinite(center)) return Refuse("center");
  if (center == center_) return;
  center_ = center;
  ShapeChanged();
}

void Collider::SetFriction(float friction) {
  // There is no upper limit: 1.5 is accepted, as is 0.
  if (!std::isfinite(friction) || friction < 0) return Refuse("friction");
  friction_ = friction;
  if (PhysicsWorldImpl* world = PhysicsWorldImpl::Find(*this)) world->MaterialChanged(*this);
}

void Collider::SetBounciness(float bounciness) {
  if (!std::isfinite(bounciness) || bounciness < 0) return Refuse("bounciness");
  bounciness_ = bounciness;
  if (PhysicsWorldImpl* world = PhysicsWorldImpl::Find(*this)) world->MaterialChanged(*this);
}

// Returns nullptr for a collider without a world, a node or a body.
Rigidbody* Collider::AttachedRigidbody() const {
  PhysicsWorldImpl* world = PhysicsWorldImpl::Find(*this);
  if (!world || !*node_) return nullptr;
  world->Sync();
  // Read node_ again after Sync instead of keeping the pointer tested above, since Sync may bring
  // the world's entries up to date.
  ColliderNode* node = *node_;
  return node && node->body ? node->body->rigidbody : nullptr;
}

Bounds Collider::GetBounds() const {
  PhysicsWorldImpl* world = PhysicsWorldImpl::Find(*this);
  if (world && *node_) {
    world->Sync();
    if (ColliderNode* node = *node_) return world->BoundsOf(*node);
  }
  // Without a node, both corners are the object's position, so the box has no extent.
  Vec3 position = GetTransform().Position();
  return Bounds{position, position};
}

void Collider::VisitFields(FieldVisitor& visitor) {
  Base::VisitFields(visitor);
  visitor.Field("isTrigger", isTrigger_);
  visitor.Field("center", center_);
  visitor.Field("friction", friction_);
  visitor.Field("bounciness", bounciness_);
}

// ---------------- shapes ----------------

void BoxCollider::SetSize(Vec3 size) {
  // One bad side refuses the whole size: (1, 0, 2) changes none of the three.
  if (!Positive(size.x) || !Positive(size.y) || !Positive(size.z)) return Refuse("size");
  if (size == size_) return;
  size_ = size;
  ShapeChanged();
}

void BoxCollider::VisitFields(FieldVisitor& visitor) {
  Base::VisitFields(visitor);
  visitor.Field("size", size_);
}

void SphereCollider::SetRadius(float radius) {
  if (!Positive(radius)) return Refuse("radius");
  if (radius == radius_) return;
  radius_ = radius;
  ShapeChanged();
}

void SphereCollider::VisitFields(FieldVisitor& visitor) {
  Base::VisitFields(visitor);
  visitor.Field("radius", radius_);
}

void CapsuleCollider::SetRadius(float radius) {
  if (!Positive(radius)) return Refuse("radius");
  if (radius == radius_) return;
  radius_ = radius;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  // Zero passes here, unlike in SetRadius, and a height under twice the radius is stored
  // unchanged, so the two can be set in either order.
  if (!std::isfinite(height) || height < 0) return Refuse("height");
  if (height == height_) return;
  height_ = height;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  if (axis < 0 || axis > 2) return Refuse("direction");
  if (axis == direction_) return;
  direction_ = axis;
  ShapeChanged();
}

void CapsuleCollider::VisitFields(FieldVisitor& visitor) {
  Base::VisitFields(visitor);
  visitor.Field("radius", radius_);
  visitor.Field("height", height_);
  visitor.Field("direction", direction_);
}

bool MeshCollider::IsValidMesh(const std::vector<Vec3>& vertices, const std::vector<int>& indices) {
  // Six indices make two triangles; seven, or none, are refused.
  if (indices.empty() || indices.size() % 3 != 0) return false;
  for (Vec3 vertex : vertices)
    if (!IsFinite(vertex)) return false;
  for (int index : indices)
    if (index < 0 || static_cast<size_t>(index) >= vertices.size()) return false;
  return true;
}

bool MeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<int> indices) {
  // Check before moving, so that a refused mesh leaves the stored vertices and indices a matching
  // pair.
  if (!IsValidMesh(vertices, indices)) {
    Refuse("mesh");
    return false;
  }
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  ShapeChanged();
  return true;
}

void MeshCollider::VisitFields(FieldVisitor& visitor) {
  Base::VisitFields(visitor);
  visitor.Field("vertices", vertices_);
  visitor.Field("indices", indices_);
}

}  // namespace morkel
