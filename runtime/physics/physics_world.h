// physics_world.h: the physics world of one runtime, and the game's static queries that resolve to the
// current runtime's world.
//
// The world steps once per fixed step (the runtime's fixed time, 0.02 s), before the components'
// FixedUpdate: poses written since the last step are taken in, the simulation advances, dynamic bodies
// write their poses back, then contact callbacks run. Gravity is (0, -9.81, 0) until set. Every pair of
// the 32 layers collides until IgnoreLayerCollision keeps it apart (that also keeps triggers and
// controller moves apart).
//
// Queries see every pose written so far, also earlier in the same frame. A query with no layer mask uses
// kDefaultQueryMask (every layer but "Ignore Raycast"); triggers are reported only when asked, through
// QueryTriggerInteraction::Collide or SetQueriesHitTriggers(true). A zero or non-finite direction, a
// non-finite origin, or a negative or NaN radius or distance is refused with one log line and reports
// nothing. A ray that starts inside a box, sphere, capsule or controller does not hit it; mesh and
// terrain triangles are hit from either side. Rays meet boxes, spheres and capsules exactly.
//
// RaycastAll reports every collider the ray crosses, once each with its nearest crossing, in the order
// the broadphase tree visits them: that order is not by distance (sort by `distance` where it matters;
// a stable sort keeps equal distances in that order). OverlapSphere reports every collider whose shape
// overlaps the sphere (touching counts), exactly, not by bounds, once per collider (an object with two
// colliders twice), in the same unsorted order.
//
// Contacts (delivered to every component, enabled or not, of each collider's object and, when the collider
// belongs to a body on another object, of the body's object; never to an inactive or destroyed object):
//   OnTriggerEnter/Stay/Exit(Collider& other): a trigger with any other collider it overlaps, static,
//     kinematic, dynamic, a character controller or another trigger, except parts of its own body. Stay
//     comes every step while they overlap.
//   OnCollisionEnter/Stay/Exit(const Collision&): two non-trigger colliders touching where at least one
//     belongs to a dynamic body (a controller bumping a dynamic body counts).
// In each step: first the exits of colliders disabled since the last step, then enter or stay of every
// touching pair, then the exits of pairs that came apart, each pair in the order its colliders were added.
// A pair ends with an exit when the shapes come apart or one collider is disabled or deactivated while
// both still exist; no exit follows a destruction. An object destroyed during this frame still gets its
// callbacks until it is really destroyed at the end of the frame.
#pragma once

#include "runtime/core/layers.h"
#include "runtime/core/runtime.h"
#include "runtime/physics/physics_types.h"

#include <memory>
#include <vector>

namespace morkel {

class PhysicsWorldImpl;

class PhysicsWorld : public Facility {
 public:
  explicit PhysicsWorld(Runtime& runtime);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Vec3 Gravity() const;
  void SetGravity(Vec3 gravity);
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;
  bool QueriesHitTriggers() const;
  void SetQueriesHitTriggers(bool hit);

  // The nearest hit along the ray within maxDistance; false when none.
  bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
               uint32_t layerMask = kDefaultQueryMask,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity, uint32_t layerMask = kDefaultQueryMask,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  bool Linecast(Vec3 start, Vec3 end, RaycastHit& hit, uint32_t layerMask = kDefaultQueryMask,
                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                     uint32_t layerMask = kDefaultQueryMask,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Colliders overlapping the sphere. The pointers stay valid until the end of the frame.
  std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t layerMask = kDefaultQueryMask,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  bool CheckSphere(Vec3 center, float radius, uint32_t layerMask = kDefaultQueryMask,
                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // The first collider a sphere (or a capsule between the centres of its caps) meets when swept along
  // the direction; colliders it overlaps at the start are not reported.
  bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                  uint32_t layerMask = kDefaultQueryMask,
                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  bool CapsuleCast(Vec3 point1, Vec3 point2, float radius, Vec3 direction, RaycastHit& hit,
                   float maxDistance = kInfinity, uint32_t layerMask = kDefaultQueryMask,
                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Takes in every pose and collider change now (queries and steps do it themselves).
  void SyncTransforms();
  size_t ColliderCount() const;
  size_t BodyCount() const;

  // The Bullet side, for the runtime's own physics files (world_internal.h).
  PhysicsWorldImpl& Internals() { return *impl_; }

 private:
  std::unique_ptr<PhysicsWorldImpl> impl_;
};

// The game's static access to the current runtime's world (made on first use).
class Physics {
 public:
  static PhysicsWorld& World();

  static Vec3 Gravity() { return World().Gravity(); }
  static void SetGravity(Vec3 gravity) { World().SetGravity(gravity); }
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true) {
    World().IgnoreLayerCollision(layerA, layerB, ignore);
  }
  static bool GetIgnoreLayerCollision(int layerA, int layerB) {
    return World().GetIgnoreLayerCollision(layerA, layerB);
  }
  static bool QueriesHitTriggers() { return World().QueriesHitTriggers(); }
  static void SetQueriesHitTriggers(bool hit) { World().SetQueriesHitTriggers(hit); }

  static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                      uint32_t layerMask = kDefaultQueryMask,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return World().Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
  }
  static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                      uint32_t layerMask = kDefaultQueryMask,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return World().Raycast(origin, direction, maxDistance, layerMask, triggers);
  }
  static bool Linecast(Vec3 start, Vec3 end, RaycastHit& hit, uint32_t layerMask = kDefaultQueryMask,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return World().Linecast(start, end, hit, layerMask, triggers);
  }
  static std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                            uint32_t layerMask = kDefaultQueryMask,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return World().RaycastAll(origin, direction, maxDistance, layerMask, triggers);
  }
  static std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t layerMask = kDefaultQueryMask,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return World().OverlapSphere(center, radius, layerMask, triggers);
  }
  static bool CheckSphere(Vec3 center, float radius, uint32_t layerMask = kDefaultQueryMask,
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return World().CheckSphere(center, radius, layerMask, triggers);
  }
  static bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                         uint32_t layerMask = kDefaultQueryMask,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return World().SphereCast(origin, radius, direction, hit, maxDistance, layerMask, triggers);
  }
  static bool CapsuleCast(Vec3 point1, Vec3 point2, float radius, Vec3 direction, RaycastHit& hit,
                          float maxDistance = kInfinity, uint32_t layerMask = kDefaultQueryMask,
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return World().CapsuleCast(point1, point2, radius, direction, hit, maxDistance, layerMask, triggers);
  }
  static void SyncTransforms() { World().SyncTransforms(); }
};

}  // namespace morkel
