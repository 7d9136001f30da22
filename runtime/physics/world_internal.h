// world_internal.h: the Bullet side of a physics world, private to runtime/physics: the world's Bullet
// objects, one node per collider and per rigid body in the world, and the work that keeps them in line
// with the components and transforms. Other physics files of the runtime (wheel colliders) build on it.
//
// Representation:
//   - a collider with no body, a trigger, a mesh, a terrain or a controller has its own collision object
//     (static, or kinematic when it moves with a body or is a controller);
//   - a rigid body is one btRigidBody whose compound shape holds its box, sphere and capsule colliders,
//     in the body's frame (the object's pose moved to the centre of mass);
//   - a collision object's user index says which (kColliderRole, kBodyRole) and its user pointer is the
//     node; every shape's user pointer is its collider's node, so compound children map back.
// Colliders and bodies join, leave and change shape through a pending list worked off by Sync(), which
// runs before every step and query; poses are compared by transform stamp.
#pragma once

#include "runtime/physics/physics.h"

#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace morkel {

namespace physics_detail {

inline btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 ToVec3(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(Vec3 position, Quat rotation) { return btTransform(ToBt(rotation), ToBt(position)); }
bool IsFinite(float value);
bool IsFinite(Vec3 value);
bool IsFinite(Quat value);

// Changes whenever the object is moved under another parent (somewhere up its hierarchy).
uint64_t HierarchyKey(const GameObject& object);

enum Role : int { kColliderRole = 1, kBodyRole = 2 };

struct BodyNode;
struct RepeatMove;

struct ColliderNode {
  Collider* collider = nullptr;
  uint64_t sequence = 0;  // order of joining: pair keys and callback order
  size_t index = 0;       // in the world's collider list

  std::unique_ptr<btCollisionShape> shape;
  // Storage the shape refers to: triangle arrays of a mesh, samples of a heightfield.
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshArrays;
  std::vector<float> heights;
  std::unique_ptr<btCollisionObject> object;  // its own collision object (not a compound part)
  // Tree trunks of a terrain: one compound object at the terrain's corner.
  std::unique_ptr<btCompoundShape> treeShape;
  std::vector<std::unique_ptr<btCollisionShape>> treeParts;
  std::unique_ptr<btCollisionObject> treeObject;

  BodyNode* body = nullptr;  // the body it belongs to (as a compound part, or following its pose)
  bool inCompound = false;
  btTransform localInBody = btTransform::getIdentity();
  float volume = 0;              // of the shape, for the centre of mass
  Vec3 centerInObject{0, 0, 0};  // shape centre in the body object's turned frame

  bool pending = false;
  bool needsShape = true;
  bool needsResolve = true;
  bool poseRefused = false;
  bool shapeRefused = false;  // left out of the world for a bad size or scale (logged once)
  uint64_t syncedStamp = ~uint64_t{0};
  uint64_t hierarchyKey = 0;
  Vec3 scale{1, 1, 1};
  int layer = 0;
  std::unique_ptr<RepeatMove> lastMove;  // a controller's last move that ended where it began
  // A controller's own object and everything below it: the bodies and colliders its moves carry along,
  // as found under the world's structure count `carriedStructure`.
  std::vector<ColliderNode*> carriedColliders;
  std::vector<BodyNode*> carriedBodies;
  uint64_t carriedStructure = ~uint64_t{0};
};

struct BodyNode {
  Rigidbody* rigidbody = nullptr;
  uint64_t sequence = 0;
  size_t index = 0;

  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderNode*> members;  // compound parts and followers

  bool inWorld = false;
  bool kinematic = false;  // as the body was last added to the world
  bool followersAsleep = false;  // its standalone followers sleep with it (FollowersSleepWithBodies)
  bool pending = false;
  bool massDirty = true;
  bool aabbDirty = false;
  bool poseRefused = false;
  uint64_t syncedStamp = ~uint64_t{0};
  int layer = 0;
  Vec3 centerOfMass{0, 0, 0};  // in use, in the object's turned frame
  std::optional<Vec3> movePosition;
  std::optional<Quat> moveRotation;
  btVector3 velocityBeforeStep{0, 0, 0};
  btVector3 originBeforeStep{0, 0, 0};  // the centre of mass before the step, for the sweep after it
};

// A joint's constraint while it holds its two bodies.
struct JointNode {
  CharacterJoint* joint = nullptr;
  std::unique_ptr<btConeTwistConstraint> constraint;
  const btRigidBody* a = nullptr;
  const btRigidBody* b = nullptr;
};

// Which colliders a query or a controller move sees.
struct QueryFilter {
  uint32_t layerMask = kDefaultQueryMask;
  bool hitTriggers = false;
  const GameObject* skipHierarchy = nullptr;  // this object and everything below it
  // A controller's move starts above every terrain (what began inside was pushed out): a sweep of it
  // straight up leaves each of a heightfield's triangles and need not look at them.
  bool terrainsBelowOnly = false;
};

// One contact callback due: `contacts` are as seen from a (normals towards a).
struct ContactEvent {
  enum class Phase { Enter, Stay, Exit };
  Phase phase = Phase::Enter;
  bool trigger = false;
  Ref<Collider> a;
  Ref<Collider> b;
  std::vector<ContactPoint> contacts;
  Vec3 velocityA{0, 0, 0};
  Vec3 velocityB{0, 0, 0};
  Vec3 impulseOnA{0, 0, 0};
};

// One collision object a controller's move could meet, as it was: a move that ended where it began is
// answered again, without a query, while every object around it is as it was (character_mover.cpp).
struct SeenObject {
  const btCollisionObject* object = nullptr;
  const btCollisionShape* shape = nullptr;
  btTransform pose;
  btVector3 low{0, 0, 0}, high{0, 0, 0};  // its box in the broadphase
  uint64_t acceptedParts = 0;             // of a body: which of its first 64 parts the move sees
  bool operator<(const SeenObject& other) const { return object < other.object; }
};

struct RepeatMove {
  uint64_t structure = 0;  // the world's structure count it was made under
  Vec3 start{0, 0, 0};
  Vec3 offset{0, 0, 0};
  float radius = 0, height = 0, skin = 0, slope = 0, step = 0, minMove = 0;
  uint32_t layerMask = 0;
  CollisionFlags flags = CollisionFlags::None;
  std::vector<ControllerColliderHit> touches;
  std::vector<SeenObject> seen;  // sorted by object
};

struct SweepResult {
  bool hit = false;
  float fraction = 1;
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
  ColliderNode* node = nullptr;
};

}  // namespace physics_detail

class PhysicsWorldImpl {
 public:
  using ColliderNode = physics_detail::ColliderNode;
  using BodyNode = physics_detail::BodyNode;
  using QueryFilter = physics_detail::QueryFilter;
  using SweepResult = physics_detail::SweepResult;

  explicit PhysicsWorldImpl(Runtime& runtime);
  ~PhysicsWorldImpl();
  PhysicsWorldImpl(const PhysicsWorldImpl&) = delete;
  PhysicsWorldImpl& operator=(const PhysicsWorldImpl&) = delete;

  // The world of the component's runtime: Find gives nullptr when there is none yet, Of makes it (and
  // gives nullptr only for an object outside any runtime).
  static PhysicsWorldImpl* Find(const Component& component);
  static PhysicsWorldImpl* Of(const Component& component);

  Runtime& GetRuntime() { return runtime_; }
  btDiscreteDynamicsWorld& World() { return world_; }
  static ColliderNode* NodeOf(const Collider& collider) { return *collider.node_; }
  static BodyNode* NodeOf(const Rigidbody& body) { return *body.node_; }

  // ---- components joining, leaving and changing (world_nodes.cpp) ----
  void Add(Collider& collider);
  void Remove(Collider& collider);
  void ShapeChanged(Collider& collider);
  void MaterialChanged(Collider& collider);
  void Add(Rigidbody& body);
  void Remove(Rigidbody& body);
  void BodyChanged(Rigidbody& body);
  // A new drag only changes the body's damping: it neither rebuilds nor wakes it.
  void DragChanged(Rigidbody& body);
  // Joints (world_joints.cpp): they take hold at the step once both bodies are in the world.
  void Add(CharacterJoint& joint);
  void Remove(CharacterJoint& joint);  // mass, kinematic flag, constraints, drag, gravity, centre of mass
  Bounds BoundsOf(const ColliderNode& node) const;
  // The frame of the body in the world: its object's pose moved to the centre of mass.
  btTransform BodyFrame(const BodyNode& node) const;
  // Brings a body's mass, inertia, drag and flags up to date now.
  void UpdateBody(BodyNode& node);

  // ---- settings ----
  Vec3 Gravity() const;
  void SetGravity(Vec3 gravity);
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
  bool LayersCollide(int layerA, int layerB) const { return (layerMasks_[layerA] >> layerB) & 1u; }
  uint32_t CollidingLayers(int layer) const { return layerMasks_[layer]; }
  bool QueriesHitTriggers() const { return queriesHitTriggers_; }
  void SetQueriesHitTriggers(bool hit) { queriesHitTriggers_ = hit; }
  size_t ColliderCount() const { return colliders_.size(); }
  size_t BodyCount() const { return bodies_.size(); }

  // ---- keeping up with the transforms (world_sync.cpp) ----
  void Sync();
  // Moves a collider's own collision object to its transform's pose at once (controller moves).
  void PlaceNow(ColliderNode& node);
  // After this world wrote the poses of `roots` with nothing else moved since the last sync: brings the
  // colliders and bodies below them up to date and forgets the change, so that the next query skips the
  // full scan of poses.
  void AbsorbOwnMoves(const std::vector<GameObject*>& roots);

  // ---- stepping and contacts (world_step.cpp, contacts.cpp) ----
  void Step(float deltaTime);

  // ---- queries (queries.cpp) ----
  QueryFilter MakeFilter(uint32_t layerMask, QueryTriggerInteraction triggers) const;
  // The collider behind a collision object and (for a body) the index of its compound part.
  ColliderNode* ColliderOf(const btCollisionObject* object, int partIndex) const;
  bool Accepts(const ColliderNode& node, const QueryFilter& filter) const;
  bool MayAccept(const btCollisionObject* object, const QueryFilter& filter) const;
  // How far from `origin` a query needs to reach: maxDistance, or less where that leaves everything behind.
  float ReachInWorld(Vec3 origin, float maxDistance) const;
  // `direction` is a unit vector; the ray ends at maxDistance or where it leaves the world's bounds.
  bool RayClosest(Vec3 origin, Vec3 direction, float maxDistance, const QueryFilter& filter, RaycastHit& hit);
  std::vector<RaycastHit> RayAll(Vec3 origin, Vec3 direction, float maxDistance, const QueryFilter& filter);
  // Colliders overlapping `shape` at `pose` (touching counts); at most one when firstOnly.
  std::vector<ColliderNode*> Overlap(btConvexShape& shape, const btTransform& pose, const QueryFilter& filter,
                                     bool firstOnly);
  // The nearest collider met sweeping `shape` (turned by `rotation`) from `from` to `to`. Touches where
  // the motion leaves or slides along the surface are not hits; neither are overlaps at the start when
  // skipStartOverlaps is set.
  SweepResult Sweep(const btConvexShape& shape, Quat rotation, Vec3 from, Vec3 to, const QueryFilter& filter,
                    bool skipStartOverlaps);
  void FillHit(RaycastHit& hit, ColliderNode& node, Vec3 point, Vec3 normal, float distance, int triangle) const;

  // ---- the character controller's move (character_mover.cpp) ----
  // Moves the controller's transform; `touches` gets every contact of the move in order.
  CollisionFlags MoveController(CharacterController& controller, Vec3 offset,
                                std::vector<ControllerColliderHit>& touches);
  // The objects a move of `offset` from `start` could meet, as they are now (sorted), and whether the
  // remembered move `last` is that move among the same objects.
  std::vector<physics_detail::SeenObject> Surround(const CharacterController& controller, Vec3 start, Vec3 offset);
  bool Repeats(const physics_detail::RepeatMove& last, const CharacterController& controller, Vec3 start,
               Vec3 offset);
  // Grows whenever a collider or body joins, leaves, or changes shape, layer, body or place in its
  // body: a remembered move is never answered again across such a change.
  uint64_t Structure() const { return structure_; }
  void StructureChanged() {
    ++structure_;
    sleepersKnown_ = false;
  }
  // Bodies may have fallen asleep (a step, Rigidbody.Sleep): the list of sleepers is made again.
  void SleepersChanged() { sleepersKnown_ = false; }

 private:
  friend struct PairFilter;
  struct PairFilter : btOverlapFilterCallback {
    PhysicsWorldImpl* world = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
  };

  // world_nodes.cpp
  void MarkPending(ColliderNode& node);
  void MarkPending(BodyNode& node);
  void ResolveSubtree(GameObject& root);
  void Resolve(ColliderNode& node);
  void Detach(ColliderNode& node);
  void Attach(ColliderNode& node, BodyNode* body);
  void AddStandalone(ColliderNode& node);
  void RemoveStandalone(ColliderNode& node);
  void RefreshProxy(btCollisionObject& object);
  void WakeAround(const btCollisionObject& object);  // sleeping bodies whose bounds touch its bounds
  // Sleeping bodies whose bounds touch the box from `low` to `high`.
  void WakeWithin(btVector3 low, btVector3 high, const btCollisionObject* except = nullptr);
  BodyNode* OwnerBodyOf(const Collider& collider) const;
  void AddBodyToWorld(BodyNode& node);
  void RemoveBodyFromWorld(BodyNode& node);
  void ComputeMassProperties(BodyNode& node, btVector3& inertia);
  void RebaseParts(BodyNode& node);
  // shapes.cpp
  bool BuildShape(ColliderNode& node);
  bool Reject(ColliderNode& node, const std::string& why);  // logs once until a shape is made; false
  void BuildTrees(ColliderNode& node);
  // world_joints.cpp
  void TakeHold();
  void LetGo(physics_detail::JointNode& node);
  void LetGoOf(const btRigidBody& body);
  // world_sync.cpp
  bool TransformsChangedSinceLastLook();
  void SyncBody(BodyNode& node);
  void SyncCollider(ColliderNode& node);
  void SyncSubtree(GameObject& object);
  void CollectSubtree(GameObject& object, ColliderNode& controller);
  // After a controller's move, with nothing else moved since the last sync: AbsorbOwnMoves for its object.
  void AbsorbControllerMove(ColliderNode& controller);
  btTransform ColliderPose(const ColliderNode& node) const;
  void PollLayers();
  void WriteBack();
  bool ShouldPair(const btCollisionObject& a, const btCollisionObject& b) const;
  // world_step.cpp
  // Bullet sweeps only single convex shapes, and every body here is a compound: a small body that moved
  // more than its CCD threshold in the step is swept again from where it was, and one that crossed a
  // static surface is put back on it with its velocity into the surface taken away.
  void SweepFastBodies();
  // The standalone colliders that follow a body (a car's bumper trigger) sleep while it sleeps: they
  // cannot move, so their pairs with scenery need no test; they wake with it.
  void FollowersSleepWithBodies();
  // contacts.cpp
  void GatherContacts();
  void EndPairsOf(ColliderNode& node);
  void DeliverContacts();

  Runtime& runtime_;
  Runtime::HookId stepHook_ = 0;
  btDefaultCollisionConfiguration configuration_;
  btCollisionDispatcher dispatcher_{&configuration_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &configuration_};
  PairFilter pairFilter_;

  std::vector<std::unique_ptr<ColliderNode>> colliders_;
  std::vector<std::unique_ptr<BodyNode>> bodies_;
  std::vector<std::unique_ptr<physics_detail::JointNode>> joints_;
  std::vector<ColliderNode*> terrains_;  // followed for changes of their terrain data
  std::vector<ColliderNode*> pendingColliders_;
  std::vector<BodyNode*> pendingBodies_;
  uint64_t nextSequence_ = 1;
  uint64_t structure_ = 0;
  // The bodies asleep at the last look: a moving static collider wakes them by going through this short
  // list instead of asking the broadphase for everything around it.
  std::vector<BodyNode*> sleepers_;
  bool sleepersKnown_ = false;
  uint32_t layerMasks_[kLayerCount];
  bool queriesHitTriggers_ = false;
  bool layerMatrixChanged_ = false;
  float dampingStep_ = 0;  // the step the bodies' damping was computed for

  // Transform change detection: a private transform touched at every look; its stamp moves by exactly
  // one between two looks when no other pose changed in between.
  uint64_t lastStamp_ = ~uint64_t{0};  // the newest transform stamp at the last look

  // Contacts: the touching pairs of the last step, keyed by the two colliders' sequences (lower first).
  using ContactEvent = physics_detail::ContactEvent;
  struct Pair {
    ColliderNode* a = nullptr;
    ColliderNode* b = nullptr;
    bool trigger = false;
  };
  std::map<std::pair<uint64_t, uint64_t>, Pair> pairs_;
  std::vector<ContactEvent> events_;
  std::vector<ContactEvent> pendingExits_;
};

}  // namespace morkel
