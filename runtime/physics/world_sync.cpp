// world_sync.cpp: keeping the Bullet objects in line with the transforms: pending joins and shape
// changes, moved poses, layer changes, and dynamic bodies writing their poses back after a step.
#include "runtime/physics/world_internal.h"

#include "runtime/core/game_object.h"

#include <algorithm>
#include <cmath>

namespace morkel {

using namespace physics_detail;

namespace {

// Carries poses from the transforms into Bullet before a step and from Bullet back into the
// transforms after it. Sync first works off the queues, bodies before colliders, and then, if any
// transform has changed, compares each node's stored stamp with its transform and moves what
// differs. WriteBack writes the simulated poses and absorbs its own changes, so that the next Sync
// does not take them for moves made by the game. The same file decides which objects may pair,
// using the layers and bodies stored in the nodes.
bool SameTransform(const btTransform& a, const btTransform& b) {
  // Leaves room for the rounding of composing and inverting frames, so a pose that went out
  // through WriteBack and comes back is not taken for a teleport.
  constexpr float kTolerance = 1e-5f;
  if ((a.getOrigin() - b.getOrigin()).length2() > kTolerance * kTolerance) return false;
  const btMatrix3x3& x = a.getBasis();
  const btMatrix3x3& y = b.getBasis();
  for (int row = 0; row < 3; ++row)
    if ((x[row] - y[row]).length2() > kTolerance * kTolerance) return false;
  return true;
}

bool IsFinite(const btTransform& transform) {
  const btVector3& origin = transform.getOrigin();
  if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()) || !std::isfinite(origin.z())) return false;
  const btMatrix3x3& basis = transform.getBasis();
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      if (!std::isfinite(basis[row][column])) return false;
  return true;
}

}  // namespace

// Asking also resets the answer: a second call gives false until some transform changes again. The
// stamp covers all transforms, so it tells that something moved but not what.
bool PhysicsWorldImpl::TransformsChangedSinceLastLook() {
  uint64_t stamp = Transform::LatestStamp();
  bool changed = stamp != lastStamp_;
  lastStamp_ = stamp;
  return changed;
}

void PhysicsWorldImpl::Sync() {
  bool moved = TransformsChangedSinceLastLook();
  for (ColliderNode* node : terrains_) static_cast<TerrainCollider*>(node->collider)->FollowTerrain();
  if (!pendingBodies_.empty() || !pendingColliders_.empty()) StructureChanged();

  // New bodies join first and claim the colliders below them.
  for (size_t i = 0; i < pendingBodies_.size(); ++i) {
    BodyNode& body = *pendingBodies_[i];
    // A body already in the world is queued only for its changes, which the last loop handles.
    if (body.inWorld) continue;
    AddBodyToWorld(body);
    ResolveSubtree(body.rigidbody->GetGameObject());
  }

  // Taken only now, so that the colliders ResolveSubtree has just queued for new bodies are
  // resolved in this same Sync.
  std::vector<ColliderNode*> colliders = std::move(pendingColliders_);
  pendingColliders_.clear();
  for (ColliderNode* node : colliders) {
    node->pending = false;
    if (node->needsShape || node->needsResolve) Resolve(*node);
  }

  if (moved) {
    for (auto& body : bodies_) SyncBody(*body);
    for (size_t i = 0; i < colliders_.size(); ++i) SyncCollider(*colliders_[i]);
  }

  // Taken last, because resolving and syncing colliders queues the bodies they touch. Five parts
  // joining one body thus lead to one UpdateBody.
  std::vector<BodyNode*> bodies = std::move(pendingBodies_);
  pendingBodies_.clear();
  for (BodyNode* body : bodies) {
    body->pending = false;
    // UpdateBody refreshes the bounds as well, so the lighter branch is only for bodies whose
    // parts moved without a change of mass.
    if (body->massDirty) {
      UpdateBody(*body);
    } else if (body->aabbDirty) {
      body->aabbDirty = false;
      body->compound->recalculateLocalAabb();
      if (body->inWorld) world_.updateSingleAabb(body->body.get());
    }
  }
}

btTransform PhysicsWorldImpl::ColliderPose(const ColliderNode& node) const {
  const Collider& collider = *node.collider;
  const Transform& transform = collider.GetTransform();
  switch (collider.Kind()) {
    case ColliderKind::Terrain: {
      Vec3 size = static_cast<const TerrainCollider&>(collider).Size();
      // The terrain's shape is centred on its object, while its transform marks the low corner,
      // hence the shift by half the size. A size of (100, 0, 100) gives (50, 0.0005, 50), as the
      // height is kept at 0.001 or more. Rotation is ignored.
      Vec3 middle{size.x * 0.5f, std::max(size.y, 0.001f) * 0.5f, size.z * 0.5f};
      return ToBt(transform.Position() + middle, Identity());
    }
    // Controllers stay upright whatever the rotation of their object, though the centre still
    // turns with it.
    case ColliderKind::Controller: return ToBt(transform.TransformPoint(collider.Center()), Identity());
    // A mesh is placed by the transform's origin alone; Center() plays no part for this kind.
    case ColliderKind::Mesh: return ToBt(transform.Position(), transform.Rotation());
    default: return ToBt(transform.TransformPoint(collider.Center()), transform.Rotation());
  }
}

void PhysicsWorldImpl::PlaceNow(ColliderNode& node) {
  // Nothing to place for a collider that is out of the world or merged into a body.
  if (!node.object) return;
  btTransform pose = ColliderPose(node);
  if (!IsFinite(pose)) {
    // Warns once for a run of bad poses. The object stays at its last good pose, and a finite pose
    // re-arms the warning.
    if (!node.poseRefused)
      runtime_.GetLog().Warning("Physics: refused a non-finite pose of '" + node.collider->Name() + "'");
    node.poseRefused = true;
    return;
  }
  node.poseRefused = false;
  // Sleeping bodies beside static geometry that moves wake up, where it was and where it goes (moving
  // colliders wake what they touch through Bullet). A small move, whose two boxes overlap, takes one
  // look over the box that holds both; a jump takes two, so nothing on the way between is woken. A
  // collider that follows a body (a car's bumper trigger) never wakes that body: it moved because the
  // body did, and waking it would keep a settling body awake for ever.
  bool wakes = node.object->isStaticObject();
  const btCollisionObject* own = node.body ? node.body->body.get() : nullptr;
  btVector3 wasLow(0, 0, 0), wasHigh(0, 0, 0);
  // The old box has to be read before the new pose is set.
  if (wakes) node.object->getCollisionShape()->getAabb(node.object->getWorldTransform(), wasLow, wasHigh);
  node.object->setWorldTransform(pose);
  node.object->setInterpolationWorldTransform(pose);
  world_.updateSingleAabb(node.object.get());
  if (wakes) {
    btVector3 low, high;
    node.object->getCollisionShape()->getAabb(pose, low, high);
    // Two boxes overlap when their ranges meet on all three axes. A box 1 m wide moved by 0.3 m
    // gets one look over 1.3 m; moved by 10 m it gets two looks of 1 m each.
    bool overlap = wasLow.x() <= high.x() && low.x() <= wasHigh.x() && wasLow.y() <= high.y() &&
                   low.y() <= wasHigh.y() && wasLow.z() <= high.z() && low.z() <= wasHigh.z();
    if (overlap) {
      low.setMin(wasLow);
      high.setMax(wasHigh);
    } else {
      WakeWithin(wasLow, wasHigh, own);
    }
    // By now low and high hold either the joined box or just the new one.
    WakeWithin(low, high, own);
  }
  if (node.treeObject) {
    btTransform corner = btTransform::getIdentity();
    corner.setOrigin(ToBt(node.collider->GetTransform().Position()));
    node.treeObject->setWorldTransform(corner);
    world_.updateSingleAabb(node.treeObject.get());
  }
}

void PhysicsWorldImpl::SyncBody(BodyNode& node) {
  if (!node.inWorld) return;
  uint64_t stamp = node.rigidbody->GetTransform().WorldStamp();
  if (stamp == node.syncedStamp) return;
  // Stored before the pose is checked, so a refused pose is looked at again only after the
  // transform changes.
  node.syncedStamp = stamp;
  btTransform frame = BodyFrame(node);
  if (!IsFinite(frame)) {
    if (!node.poseRefused)
      runtime_.GetLog().Warning("Physics: refused a non-finite pose of body '" + node.rigidbody->Name() + "'");
    node.poseRefused = true;
    return;
  }
  node.poseRefused = false;
  btRigidBody& body = *node.body;
  // Poses that came from the simulation match here, so writing them back neither teleports nor
  // wakes the body.
  if (SameTransform(frame, body.getWorldTransform())) return;
  // A kinematic body keeps its previous pose as the start of its motion, so the step gives it the velocity
  // of the move; a dynamic body is teleported.
  body.setWorldTransform(frame);
  if (!node.kinematic) {
    body.setInterpolationWorldTransform(frame);
    body.activate(true);
  }
  // The world is set not to refresh the bounds of every object each step, so a moved body updates
  // its own.
  world_.updateSingleAabb(&body);
}

void PhysicsWorldImpl::SyncCollider(ColliderNode& node) {
  // A queued collider is left to the queue in Sync. This matters for SyncSubtree and
  // AbsorbControllerMove, which can meet one in between.
  if (node.pending) return;
  const Transform& transform = node.collider->GetTransform();
  uint64_t stamp = transform.WorldStamp();
  if (stamp == node.syncedStamp) return;
  node.syncedStamp = stamp;
  if (!node.shape) {
    // Left out for its scale: perhaps the scale is good now.
    StructureChanged();
    node.needsShape = true;
    Resolve(node);
    return;
  }
  // A new parent somewhere above can mean another owner body, so the owner is looked up again.
  if (HierarchyKey(node.collider->GetGameObject()) != node.hierarchyKey) {
    StructureChanged();
    Resolve(node);
    return;
  }
  // Terrain is placed by position alone, so its scale is not watched.
  if (node.collider->Kind() != ColliderKind::Terrain) {
    Vec3 lossy = transform.LossyScale();
    // Signs are dropped, so mirroring an object from 1 to -1 does not rebuild the shape. The
    // squared tolerance below amounts to a difference of one millionth.
    Vec3 scale{std::abs(lossy.x), std::abs(lossy.y), std::abs(lossy.z)};
    if (SqrMagnitude(scale - node.scale) > 1e-12f) {
      StructureChanged();
      node.needsShape = true;
      Resolve(node);
      return;
    }
  }
  if (node.inCompound) {
    BodyNode& body = *node.body;
    // A part that merely rides along keeps its local pose: when a body moves 10 m with its parts,
    // both frames move and the function returns below. Only a part moved relative to its body goes
    // on.
    btTransform local = BodyFrame(body).inverse() * ColliderPose(node);
    if (!IsFinite(local) || SameTransform(local, node.localInBody)) return;
    node.localInBody = local;
    StructureChanged();
    for (int i = 0; i < body.compound->getNumChildShapes(); ++i)
      if (body.compound->getChildShape(i) == node.shape.get()) body.compound->updateChildTransform(i, local, false);
    // Only the bounds are marked, not the mass, so a part animated within its body does not shift
    // the centre of mass or the inertia.
    body.aabbDirty = true;
    MarkPending(body);
    return;
  }
  PlaceNow(node);
}

// Compares each object's layer with the one stored at the last look. The stored layer is updated
// before the proxy is refreshed, because ShouldPair reads it from the node when the pairs are
// formed again.
void PhysicsWorldImpl::PollLayers() {
  for (auto& node : colliders_) {
    int layer = node->collider->GetGameObject().Layer();
    if (layer == node->layer) continue;
    node->layer = layer;
    if (node->object) RefreshProxy(*node->object);
    if (node->treeObject) RefreshProxy(*node->treeObject);
  }
  for (auto& body : bodies_) {
    int layer = body->rigidbody->GetGameObject().Layer();
    if (layer == body->layer) continue;
    body->layer = layer;
    if (body->inWorld) RefreshProxy(*body->body);
  }
  // A change in the layer matrix can affect any pair, so every object is refreshed, once for all
  // the changes since the last step.
  if (!layerMatrixChanged_) return;
  layerMatrixChanged_ = false;
  for (auto& node : colliders_) {
    if (node->object) RefreshProxy(*node->object);
    if (node->treeObject) RefreshProxy(*node->treeObject);
  }
  for (auto& body : bodies_)
    if (body->inWorld) RefreshProxy(*body->body);
}

void PhysicsWorldImpl::SyncSubtree(GameObject& object) {
  for (Rigidbody* body : object.GetComponents<Rigidbody>())
    if (BodyNode* node = NodeOf(*body)) SyncBody(*node);
  for (Collider* collider : object.GetComponents<Collider>())
    if (ColliderNode* node = NodeOf(*collider)) SyncCollider(*node);
  for (const auto& child : object.Children()) SyncSubtree(*child);
}

void PhysicsWorldImpl::CollectSubtree(GameObject& object, ColliderNode& controller) {
  for (Rigidbody* body : object.GetComponents<Rigidbody>())
    if (BodyNode* node = NodeOf(*body)) controller.carriedBodies.push_back(node);
  for (Collider* collider : object.GetComponents<Collider>())
    if (ColliderNode* node = NodeOf(*collider)) controller.carriedColliders.push_back(node);
  for (const auto& child : object.Children()) CollectSubtree(*child, controller);
}

void PhysicsWorldImpl::AbsorbControllerMove(ColliderNode& controller) {
  // Any collider or body joining, leaving or changing parent below the object counts in the structure.
  if (controller.carriedStructure != structure_) {
    controller.carriedColliders.clear();
    controller.carriedBodies.clear();
    CollectSubtree(controller.collider->GetGameObject(), controller);
    controller.carriedStructure = structure_;
  }
  for (BodyNode* body : controller.carriedBodies) SyncBody(*body);
  for (ColliderNode* node : controller.carriedColliders) SyncCollider(*node);
  TransformsChangedSinceLastLook();
}

// Expects that nothing else has moved since the last look. The stamp is taken as seen at the end,
// and a foreign move would then not trigger the full pass of the next Sync.
void PhysicsWorldImpl::AbsorbOwnMoves(const std::vector<GameObject*>& roots) {
  for (GameObject* root : roots) SyncSubtree(*root);
  TransformsChangedSinceLastLook();
}

void PhysicsWorldImpl::WriteBack() {
  // Bodies above others in a hierarchy (ragdoll bones) write first: a parent's write carries its
  // children along, and their own writes then put them where they were simulated.
  std::vector<std::pair<int, BodyNode*>> writers;
  for (auto& node : bodies_) {
    if (!node->inWorld) continue;
    // A kinematic body writes only when a move was requested, a dynamic one only while awake, so
    // sleeping bodies leave their transforms untouched.
    bool writes = node->kinematic ? node->movePosition || node->moveRotation : node->body->isActive();
    if (!writes) continue;
    int depth = 0;
    for (const GameObject* parent = node->rigidbody->GetGameObject().Parent(); parent; parent = parent->Parent()) ++depth;
    writers.emplace_back(depth, node.get());
  }
  // Sorted by depth alone; the stable sort keeps bodies of equal depth in the order of bodies_.
  std::stable_sort(writers.begin(), writers.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  std::vector<GameObject*> moved;
  for (auto& [depth, node] : writers) {
    Transform& transform = node->rigidbody->GetTransform();
    if (node->kinematic) {
      if (node->movePosition) transform.SetPosition(*node->movePosition);
      if (node->moveRotation) transform.SetRotation(*node->moveRotation);
      node->movePosition.reset();
      node->moveRotation.reset();
    } else {
      btRigidBody& body = *node->body;
      float limit = node->rigidbody->MaxAngularVelocity();
      btVector3 spin = body.getAngularVelocity();
      // Scales the spin down to the limit and keeps its axis: a spin of 30 with a limit of 10 is
      // multiplied by one third. A negative limit means none. The clamp comes after the step, so
      // it shapes the next step's motion.
      if (limit >= 0 && spin.length2() > limit * limit) body.setAngularVelocity(spin * (limit / spin.length()));
      // The reverse of BodyFrame: steps back from the centre of mass to the object's origin.
      btTransform pose = body.getWorldTransform() * btTransform(btQuaternion::getIdentity(), ToBt(-node->centerOfMass));
      transform.SetPositionAndRotation(ToVec3(pose.getOrigin()), ToQuat(pose.getRotation()));
    }
    moved.push_back(&node->rigidbody->GetGameObject());
  }
  // Read in a second pass, once all the writes are done, so that SyncBody sees these bodies as up
  // to date.
  for (auto& [depth, node] : writers) node->syncedStamp = node->rigidbody->GetTransform().WorldStamp();
  // Nothing but these writes moved since the step's sync.
  AbsorbOwnMoves(moved);
}

bool PhysicsWorldImpl::ShouldPair(const btCollisionObject& a, const btCollisionObject& b) const {
  struct Side {
    const BodyNode* body = nullptr;
    int layer = 0;
    bool trigger = false;
    bool dynamic = false;
  };
  auto describe = [](const btCollisionObject& object) {
    Side side;
    if (object.getUserIndex() == kColliderRole) {
      auto* node = static_cast<const ColliderNode*>(object.getUserPointer());
      side.body = node->body;
      side.layer = node->layer;
      side.trigger = node->collider->IsTrigger();
    } else if (object.getUserIndex() == kBodyRole) {
      auto* node = static_cast<const BodyNode*>(object.getUserPointer());
      side.body = node;
      side.layer = node->layer;
      // Only non-kinematic bodies count as dynamic; a standalone collider keeps the default of
      // false even when it follows a dynamic body.
      side.dynamic = !node->kinematic;
    }
    return side;
  };
  Side first = describe(a);
  Side second = describe(b);
  // Keeps a body from colliding with the triggers and other colliders that follow it, and those
  // from each other. Two colliders without a body go on to the layer test.
  if (first.body && first.body == second.body) return false;
  if (!LayersCollide(first.layer, second.layer)) return false;
  // At least one side must be a trigger or dynamic. A kinematic platform and a static wall are
  // therefore never paired, while a trigger pairs even with static geometry.
  return first.trigger || second.trigger || first.dynamic || second.dynamic;
}

bool PhysicsWorldImpl::PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
  auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
  auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
  // A proxy without an object behind it cannot be judged, so it gets no pairs.
  if (!a || !b) return false;
  return world->ShouldPair(*a, *b);
}

}  // namespace morkel
