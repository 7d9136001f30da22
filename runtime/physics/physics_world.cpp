// physics_world.cpp: the world facility's public face: settings, and queries checked for bad input before
// they reach Bullet; the game's static access; the small helpers of hits and contacts.
#include "runtime/physics/world_internal.h"

#include "runtime/core/game_object.h"

#include <cmath>

namespace morkel {

using namespace physics_detail;

namespace {

// Each query runs in the same order: check the inputs, Sync so that moved objects are seen where
// they are now, build a filter from the layer mask and trigger choice, then let the
// PhysicsWorldImpl search. A refused query returns false or an empty list, as a miss does. Rays
// and sweeps work on a direction that ValidRay has brought to length one, so distances are in
// world units. The accessors at the end resolve a hit's references on each call and give nullptr
// once the target is gone.
constexpr float kMinDirection = 1e-12f;

bool ValidLayer(int layer) { return layer >= 0 && layer < kLayerCount; }

}  // namespace

PhysicsWorld::PhysicsWorld(Runtime& runtime) : impl_(std::make_unique<PhysicsWorldImpl>(runtime)) {}
// Defined here because deleting through the unique_ptr needs the complete PhysicsWorldImpl type.
PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::Gravity() const { return impl_->Gravity(); }

void PhysicsWorld::SetGravity(Vec3 gravity) {
  if (!IsFinite(gravity)) {
    impl_->GetRuntime().GetLog().Warning("Physics.SetGravity: refused a non-finite gravity");
    return;
  }
  impl_->SetGravity(gravity);
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (!ValidLayer(layerA) || !ValidLayer(layerB)) {
    impl_->GetRuntime().GetLog().Warning("Physics.IgnoreLayerCollision: layers must be 0..31");
    return;
  }
  impl_->IgnoreLayerCollision(layerA, layerB, ignore);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
  // An invalid layer gives false without a log line, the same answer as for two layers that do
  // collide.
  return ValidLayer(layerA) && ValidLayer(layerB) && !impl_->LayersCollide(layerA, layerB);
}

bool PhysicsWorld::QueriesHitTriggers() const { return impl_->QueriesHitTriggers(); }
void PhysicsWorld::SetQueriesHitTriggers(bool hit) { impl_->SetQueriesHitTriggers(hit); }

namespace {
// A ray's inputs: false (with one log line) when they cannot make a query.
bool ValidRay(Log& log, const char* query, Vec3 origin, Vec3& direction, float maxDistance) {
  // NaN needs its own test because it is not less than 0; an infinite distance is accepted.
  if (!IsFinite(origin) || !IsFinite(direction) || std::isnan(maxDistance) || maxDistance < 0) {
    log.Warning(std::string("Physics.") + query + ": refused a non-finite origin or direction, or a bad distance");
    return false;
  }
  float length = Magnitude(direction);
  // Must come before the division below, which would otherwise blow up on a zero vector.
  if (length < kMinDirection) {
    log.Warning(std::string("Physics.") + query + ": refused a zero direction");
    return false;
  }
  // Changes the caller's variable: (0, 0, 2) becomes (0, 0, 1), so a maximum distance of 10
  // reaches 10 units, not 20.
  direction /= length;
  return true;
}

bool ValidSphere(Log& log, const char* query, Vec3 center, float radius) {
  // Radius 0 passes; the queries raise it to kMinRadius when they build their shape.
  if (!IsFinite(center) || !std::isfinite(radius) || radius < 0) {
    log.Warning(std::string("Physics.") + query + ": refused a non-finite centre or a bad radius");
    return false;
  }
  return true;
}

// A sphere of at least a tenth of a millimetre, so that radius 0 tests a point.
constexpr float kMinRadius = 1e-4f;
}  // namespace

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                           QueryTriggerInteraction triggers) {
  if (!ValidRay(impl_->GetRuntime().GetLog(), "Raycast", origin, direction, maxDistance)) return false;
  impl_->Sync();
  return impl_->RayClosest(origin, direction, maxDistance, impl_->MakeFilter(layerMask, triggers), hit);
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                           QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool PhysicsWorld::Linecast(Vec3 start, Vec3 end, RaycastHit& hit, uint32_t layerMask,
                            QueryTriggerInteraction triggers) {
  Vec3 direction = end - start;
  // A line with no length is a plain miss, with no warning. Non-finite ends skip this exit so that
  // Raycast refuses and logs them.
  if (IsFinite(direction) && Magnitude(direction) < kMinDirection) return false;
  // The length of the difference becomes the maximum distance: from (0, 0, 0) to (0, 3, 4) the ray
  // reaches 5 units and stops at the end point.
  return Raycast(start, direction, hit, Magnitude(direction), layerMask, triggers);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                                 QueryTriggerInteraction triggers) {
  if (!ValidRay(impl_->GetRuntime().GetLog(), "RaycastAll", origin, direction, maxDistance)) return {};
  impl_->Sync();
  return impl_->RayAll(origin, direction, maxDistance, impl_->MakeFilter(layerMask, triggers));
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 center, float radius, uint32_t layerMask,
                                                   QueryTriggerInteraction triggers) {
  std::vector<Collider*> colliders;
  if (!ValidSphere(impl_->GetRuntime().GetLog(), "OverlapSphere", center, radius)) return colliders;
  impl_->Sync();
  btSphereShape sphere(std::max(radius, kMinRadius));
  for (ColliderNode* node :
       impl_->Overlap(sphere, ToBt(center, Identity()), impl_->MakeFilter(layerMask, triggers), false))
    colliders.push_back(node->collider);
  return colliders;
}

bool PhysicsWorld::CheckSphere(Vec3 center, float radius, uint32_t layerMask, QueryTriggerInteraction triggers) {
  if (!ValidSphere(impl_->GetRuntime().GetLog(), "CheckSphere", center, radius)) return false;
  impl_->Sync();
  btSphereShape sphere(std::max(radius, kMinRadius));
  return !impl_->Overlap(sphere, ToBt(center, Identity()), impl_->MakeFilter(layerMask, triggers), true).empty();
}

namespace {
// Shared by the sphere and capsule casts. Expects a unit direction, and leaves the hit untouched
// on a miss.
bool SweepHit(PhysicsWorldImpl& impl, const btConvexShape& shape, Quat rotation, Vec3 center, Vec3 direction,
              float maxDistance, const QueryFilter& filter, RaycastHit& hit) {
  // Sync comes before ReachInWorld as well as before the sweep, so both work on the same
  // up-to-date world.
  impl.Sync();
  float length = impl.ReachInWorld(center, maxDistance);
  SweepResult result = impl.Sweep(shape, rotation, center, center + direction * length, filter, true);
  if (!result.hit) return false;
  // The sweep reports a fraction of the length it was given, which is the one from ReachInWorld
  // and not maxDistance: 0.25 of 40 is a distance of 10. The -1 says that sweeps name no triangle.
  impl.FillHit(hit, *result.node, result.point, result.normal, result.fraction * length, -1);
  return true;
}
}  // namespace

bool PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                              uint32_t layerMask, QueryTriggerInteraction triggers) {
  Log& log = impl_->GetRuntime().GetLog();
  if (!ValidRay(log, "SphereCast", origin, direction, maxDistance) || !ValidSphere(log, "SphereCast", origin, radius))
    return false;
  btSphereShape sphere(std::max(radius, kMinRadius));
  return SweepHit(*impl_, sphere, Identity(), origin, direction, maxDistance, impl_->MakeFilter(layerMask, triggers),
                  hit);
}

// Sweeps the capsule whose cap centres are the two points. The shape is built upright, turned onto
// the line between the points and placed at their middle.
bool PhysicsWorld::CapsuleCast(Vec3 point1, Vec3 point2, float radius, Vec3 direction, RaycastHit& hit,
                               float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers) {
  Log& log = impl_->GetRuntime().GetLog();
  if (!ValidRay(log, "CapsuleCast", point1, direction, maxDistance) || !IsFinite(point2) ||
      !ValidSphere(log, "CapsuleCast", point1, radius))
    return false;
  Vec3 axis = point2 - point1;
  float length = Magnitude(axis);
  // Bullet's capsule height is the distance between the cap centres, without the caps: points 2
  // apart with radius 0.5 give a capsule 3 long.
  btCapsuleShape capsule(std::max(radius, kMinRadius), length);
  // Equal points have no axis to divide by; the capsule is then a sphere and needs no turn.
  Quat rotation = length > 0 ? FromToRotation(Vector3::up, axis / length) : Identity();
  return SweepHit(*impl_, capsule, rotation, (point1 + point2) * 0.5f, direction, maxDistance,
                  impl_->MakeFilter(layerMask, triggers), hit);
}

void PhysicsWorld::SyncTransforms() { impl_->Sync(); }
size_t PhysicsWorld::ColliderCount() const { return impl_->ColliderCount(); }
size_t PhysicsWorld::BodyCount() const { return impl_->BodyCount(); }

PhysicsWorld& Physics::World() { return Runtime::Current().Service<PhysicsWorld>(); }

// ---------------- hits and contacts ----------------

Transform* RaycastHit::GetTransform() const {
  // The body wins over the collider, so a hit on a child collider leads to the object carrying the
  // Rigidbody.
  if (Rigidbody* body = rigidbody.Get()) return &body->GetTransform();
  if (Collider* hitCollider = collider.Get()) return &hitCollider->GetTransform();
  return nullptr;
}

GameObject* RaycastHit::GetGameObject() const {
  Transform* transform = GetTransform();
  return transform ? &transform->GetGameObject() : nullptr;
}

Transform* Collision::GetTransform() const {
  GameObject* object = gameObject.Get();
  return object ? &object->GetTransform() : nullptr;
}

GameObject* ControllerColliderHit::GetGameObject() const {
  Collider* touched = collider.Get();
  return touched ? &touched->GetGameObject() : nullptr;
}

Transform* ControllerColliderHit::GetTransform() const {
  Collider* touched = collider.Get();
  return touched ? &touched->GetTransform() : nullptr;
}

Rigidbody* ControllerColliderHit::GetRigidbody() const {
  Collider* touched = collider.Get();
  // Asks the collider for its body now, which also syncs the world, so the answer can differ from
  // the body it had when it was touched.
  return touched ? touched->AttachedRigidbody() : nullptr;
}

}  // namespace morkel
