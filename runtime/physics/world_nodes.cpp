// world_nodes.cpp: colliders and bodies joining and leaving the world, which body each collider belongs
// to, and a body's mass, inertia, drag and flags.
#include "runtime/physics/world_internal.h"

#include "runtime/core/game_object.h"

#include <algorithm>
#include <cmath>

namespace morkel {

using namespace physics_detail;

namespace {

// Joins colliders and rigidbodies to the Bullet world and keeps each body's mass set-up in line
// with its parts. Joining only creates a node and queues it; a later Sync resolves the queue,
// finding each collider's owner body and attaching it either as a child of that body's compound
// shape or as a collision object of its own. Changes to parts or settings mark the body dirty, and
// UpdateBody then recomputes centre of mass, inertia, drag and flags in one go. Leaving takes
// effect at once, so queues and member lists must drop their raw pointers before a node is
// destroyed.
constexpr float kSleepLinear = 0.15f;   // m/s under which a body may fall asleep
constexpr float kSleepAngular = 0.15f;  // rad/s

// Only solid boxes, spheres and capsules merge into a body's compound. Triggers and the other
// kinds get their own collision object even when a body owns them, and so does everything without
// a body.
bool IsPart(const ColliderNode& node, const BodyNode* body) {
  if (!body || node.collider->IsTrigger()) return false;
  ColliderKind kind = node.collider->Kind();
  return kind == ColliderKind::Box || kind == ColliderKind::Sphere || kind == ColliderKind::Capsule;
}

// Damping per second that leaves (1 - drag * step) of the speed after each step.
float DampingFor(float drag, float step) {
  if (drag <= 0 || step <= 0) return 0;
  float kept = 1 - drag * step;
  // At drag * step of 1 or more the body loses all its speed in one step; returning here also
  // keeps pow from getting a negative base.
  if (kept <= 0) return 1;
  // Bullet multiplies the speed by (1 - damping) to the power of the step, so the wanted factor is
  // raised to 1 / step to cancel that. With drag 1 and step 0.02, kept is 0.98, 0.98 to the power
  // 50 is about 0.364, and the damping is about 0.636.
  return 1 - std::pow(kept, 1 / step);
}

// The body's linear and angular damping for its rigidbody's drags at the fixed step `step`.
void ApplyDrag(btRigidBody& body, const Rigidbody& rigidbody, float step) {
  body.setDamping(DampingFor(rigidbody.Drag(), step), DampingFor(rigidbody.AngularDrag(), step));
}

// Looked up each time instead of stored, because Bullet fills the gap of a removed child with the
// last one and so changes that one's index.
int PartIndex(const btCompoundShape& compound, const btCollisionShape* shape) {
  for (int i = 0; i < compound.getNumChildShapes(); ++i)
    if (compound.getChildShape(i) == shape) return i;
  return -1;
}

}  // namespace

bool physics_detail::IsFinite(float value) { return std::isfinite(value); }
bool physics_detail::IsFinite(Vec3 value) {
  return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
}
bool physics_detail::IsFinite(Quat value) {
  return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z) && std::isfinite(value.w);
}

// Gives null when the object has no runtime or the runtime has no physics world yet, so callers
// must check the result.
PhysicsWorldImpl* PhysicsWorldImpl::Find(const Component& component) {
  Runtime* runtime = component.GetGameObject().GetRuntime();
  if (!runtime) return nullptr;
  PhysicsWorld* world = runtime->FindService<PhysicsWorld>();
  return world ? &world->Internals() : nullptr;
}

// Unlike Find, this gives null only for a missing runtime; the service itself is taken by
// reference.
PhysicsWorldImpl* PhysicsWorldImpl::Of(const Component& component) {
  Runtime* runtime = component.GetGameObject().GetRuntime();
  return runtime ? &runtime->Service<PhysicsWorld>().Internals() : nullptr;
}

// ---------------- colliders ----------------

void PhysicsWorldImpl::Add(Collider& collider) {
  // The component's node_ doubles as the joined mark, which makes a second Add do nothing.
  if (*collider.node_) return;
  auto node = std::make_unique<ColliderNode>();
  node->collider = &collider;
  // Colliders and bodies draw from the same counter. UpdateBody relies on it to pick the part that
  // joined first.
  node->sequence = nextSequence_++;
  node->index = colliders_.size();
  *collider.node_ = node.get();
  // Nothing enters Bullet here. The next Sync takes the queue and resolves the node.
  MarkPending(*node);
  if (collider.Kind() == ColliderKind::Terrain) terrains_.push_back(node.get());
  colliders_.push_back(std::move(node));
}

void PhysicsWorldImpl::Remove(Collider& collider) {
  ColliderNode* node = *collider.node_;
  if (!node) return;
  StructureChanged();
  // Pairs are ended while the node still has its body and collision object, both of which Detach
  // clears.
  EndPairsOf(*node);
  Detach(*node);
  // The queue holds raw pointers, so the node has to leave it before pop_back destroys it below.
  if (node->pending) std::erase(pendingColliders_, node);
  std::erase(terrains_, node);
  *collider.node_ = nullptr;
  size_t index = node->index;
  // Removal in constant time: the last node takes the freed place and learns its new index. With
  // five nodes and index 1 leaving, node 4 moves to 1 and the leaving node is popped from the end.
  // If the last node itself leaves, it swaps with itself.
  std::swap(colliders_[index], colliders_.back());
  colliders_[index]->index = index;
  colliders_.pop_back();
}

void PhysicsWorldImpl::ShapeChanged(Collider& collider) {
  if (ColliderNode* node = *collider.node_) {
    // The rebuild waits for Resolve, so several changes before one Sync cost a single new shape.
    node->needsShape = true;
    MarkPending(*node);
  }
}

void PhysicsWorldImpl::MaterialChanged(Collider& collider) {
  ColliderNode* node = *collider.node_;
  if (!node) return;
  // Bullet keeps friction and restitution per object, not per compound child, so a part's change
  // goes through UpdateBody, which chooses the body's values again.
  if (node->inCompound) {
    node->body->massDirty = true;
    MarkPending(*node->body);
  } else if (node->object) {
    node->object->setFriction(collider.Friction());
    node->object->setRestitution(collider.Bounciness());
  }
}

void PhysicsWorldImpl::MarkPending(ColliderNode& node) {
  // The flag keeps a node in the queue at most once, however many changes arrive before the next
  // Sync.
  if (node.pending) return;
  node.pending = true;
  pendingColliders_.push_back(&node);
}

void PhysicsWorldImpl::MarkPending(BodyNode& node) {
  if (node.pending) return;
  node.pending = true;
  pendingBodies_.push_back(&node);
}

// Walks from the collider's own object upwards and takes the nearest body that has joined the
// world. A Rigidbody without a node is passed over and the search goes on above it. Controllers
// never belong to a body.
BodyNode* PhysicsWorldImpl::OwnerBodyOf(const Collider& collider) const {
  if (collider.Kind() == ColliderKind::Controller) return nullptr;
  for (const GameObject* object = &collider.GetGameObject(); object; object = object->Parent())
    if (Rigidbody* body = object->GetComponent<Rigidbody>(); body && *body->node_) return *body->node_;
  return nullptr;
}

// Folds the addresses of the ancestors, nearest first, into one number, so a change of parent at
// any level shows as a different key without storing the chain. The object itself is not included,
// and an object without a parent gets the start value.
uint64_t physics_detail::HierarchyKey(const GameObject& object) {
  uint64_t key = 1469598103934665603ull;
  for (const GameObject* parent = object.Parent(); parent; parent = parent->Parent())
    key = (key ^ reinterpret_cast<uintptr_t>(parent)) * 1099511628211ull;
  return key;
}

void PhysicsWorldImpl::Resolve(ColliderNode& node) {
  node.needsResolve = false;
  // Stored even when the early return below is taken, since SyncCollider compares against it to
  // notice the next change of parent.
  node.hierarchyKey = HierarchyKey(node.collider->GetGameObject());
  BodyNode* owner = OwnerBodyOf(*node.collider);
  bool attached = node.inCompound || node.object;
  if (!node.needsShape && attached && owner == node.body) return;
  // Must come before BuildShape: Detach finds the child in the compound by the old shape's
  // pointer, and Bullet must not be left holding a shape that is replaced.
  Detach(node);
  if (node.needsShape) {
    node.needsShape = false;
    if (!BuildShape(node)) return;  // refused; stays out of the world until its shape changes again
  }
  if (node.shape) Attach(node, owner);
}

// Run when a body joins. Colliders under another body nested deeper are queued too, but
// OwnerBodyOf still gives them the nearer one.
void PhysicsWorldImpl::ResolveSubtree(GameObject& root) {
  for (Collider* collider : root.GetComponents<Collider>())
    if (ColliderNode* node = *collider->node_) {
      node->needsResolve = true;
      MarkPending(*node);
    }
  for (const auto& child : root.Children()) ResolveSubtree(*child);
}

void PhysicsWorldImpl::Attach(ColliderNode& node, BodyNode* body) {
  node.body = body;
  // Members holds both the parts and the colliders that merely follow the body, so code that wants
  // parts has to test inCompound.
  if (body) body->members.push_back(&node);
  Transform& transform = node.collider->GetTransform();
  // Records the transform as already seen, so SyncCollider leaves the node alone until it moves
  // again.
  node.syncedStamp = transform.WorldStamp();
  node.layer = node.collider->GetGameObject().Layer();
  if (IsPart(node, body)) {
    Transform& bodyTransform = body->rigidbody->GetTransform();
    btTransform pose = ColliderPose(node);
    // Kept relative to the object's origin so that it stays valid when the centre of mass moves,
    // while localInBody is relative to the centre of mass. For an unrotated body at (0, 1, 0) with
    // its centre of mass at (0, 0.5, 0), a part at (0, 2, 0) gets (0, 1, 0) here and (0, 0.5, 0)
    // below.
    node.centerInObject = Inverse(bodyTransform.Rotation()) * (ToVec3(pose.getOrigin()) - bodyTransform.Position());
    node.localInBody = BodyFrame(*body).inverse() * pose;
    body->compound->addChildShape(node.localInBody, node.shape.get());
    node.inCompound = true;
    body->massDirty = true;
    body->aabbDirty = true;
    MarkPending(*body);
  } else {
    AddStandalone(node);
  }
}

// Undoes either form of Attach and does nothing for a node that is in neither. The shape stays
// with the node, so it can be attached again without a rebuild.
void PhysicsWorldImpl::Detach(ColliderNode& node) {
  if (node.inCompound) {
    BodyNode& body = *node.body;
    body.compound->removeChildShape(node.shape.get());
    node.inCompound = false;
    body.massDirty = true;
    body.aabbDirty = true;
    MarkPending(body);
  }
  RemoveStandalone(node);
  if (node.body) std::erase(node.body->members, &node);
  node.body = nullptr;
}

void PhysicsWorldImpl::AddStandalone(ColliderNode& node) {
  const Collider& collider = *node.collider;
  // A collider that follows a body, or a controller, is expected to move and becomes kinematic;
  // the rest are static.
  bool moving = node.body != nullptr || collider.Kind() == ColliderKind::Controller;
  auto object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(node.shape.get());
  object->setUserIndex(kColliderRole);
  object->setUserPointer(&node);
  object->setWorldTransform(ColliderPose(node));
  object->setInterpolationWorldTransform(object->getWorldTransform());
  object->setFriction(collider.Friction());
  object->setRestitution(collider.Bounciness());
  int flags = object->getCollisionFlags() |
              (moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT);
  if (collider.IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  object->setCollisionFlags(flags);
  // Static geometry sleeps (pairs with sleeping bodies are skipped); triggers and moving colliders
  // stay awake so that they are tested every step.
  object->forceActivationState(moving || collider.IsTrigger() ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  int group = moving ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::StaticFilter;
  // The mask lets everything through, because layers and shared bodies are judged by ShouldPair,
  // which the world installs as the pair filter.
  world_.addCollisionObject(object.get(), group, btBroadphaseProxy::AllFilter);
  node.object = std::move(object);

  // A second object carries the tree shapes. It has the same user pointer, so whatever is found on
  // it leads back to the same node.
  if (node.treeShape && node.treeShape->getNumChildShapes() > 0) {
    auto trees = std::make_unique<btCollisionObject>();
    trees->setCollisionShape(node.treeShape.get());
    trees->setUserIndex(kColliderRole);
    trees->setUserPointer(&node);
    btTransform corner = btTransform::getIdentity();
    // Placed at the transform's position, not at the pose of the main object, which ColliderPose
    // shifts by half the size. For a terrain of size (100, 20, 100) at the origin the main object
    // sits at (50, 10, 50) and the trees at (0, 0, 0).
    corner.setOrigin(ToBt(collider.GetTransform().Position()));
    trees->setWorldTransform(corner);
    trees->setFriction(collider.Friction());
    trees->setCollisionFlags(trees->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    trees->forceActivationState(ISLAND_SLEEPING);
    world_.addCollisionObject(trees.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
    node.treeObject = std::move(trees);
  }
}

void PhysicsWorldImpl::WakeAround(const btCollisionObject& object) {
  btVector3 low, high;
  object.getCollisionShape()->getAabb(object.getWorldTransform(), low, high);
  WakeWithin(low, high);
}

// Wakes the sleeping bodies whose bounds touch the box, widened by 5 cm so that bodies resting
// with a small gap are reached as well. The body passed as except is left asleep.
void PhysicsWorldImpl::WakeWithin(btVector3 low, btVector3 high, const btCollisionObject* except) {
  constexpr size_t kFewSleepers = 32;
  btVector3 margin(0.05f, 0.05f, 0.05f);
  // The list is built on first need and reused while sleepersKnown_ holds, so moving many static
  // colliders scans the bodies once.
  if (!sleepersKnown_) {
    sleepers_.clear();
    for (auto& body : bodies_)
      if (body->inWorld && body->body->getActivationState() == ISLAND_SLEEPING) sleepers_.push_back(body.get());
    sleepersKnown_ = true;
  }
  if (sleepers_.empty()) return;
  // With few sleepers, testing each one's bounds is enough; above the limit the broadphase is
  // asked for what lies in the box.
  if (sleepers_.size() <= kFewSleepers) {
    btVector3 wideLow = low - margin, wideHigh = high + margin;
    for (BodyNode* node : sleepers_) {
      btRigidBody& body = *node->body;
      const btBroadphaseProxy* proxy = body.getBroadphaseHandle();
      // A body on the list may have been woken since the list was built, so its state is tested
      // again.
      if (&body == except || !proxy || body.getActivationState() != ISLAND_SLEEPING) continue;
      if (TestAabbAgainstAabb2(wideLow, wideHigh, proxy->m_aabbMin, proxy->m_aabbMax)) body.activate(true);
    }
    return;
  }
  struct Waker final : btBroadphaseAabbCallback {
    const btCollisionObject* except = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
      auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
      // Static colliders also carry ISLAND_SLEEPING, set in AddStandalone, so the role test is
      // what keeps them from being activated.
      if (other != except && other->getUserIndex() == kBodyRole && other->getActivationState() == ISLAND_SLEEPING)
        other->activate(true);
      return true;
    }
  } waker;
  waker.except = except;
  broadphase_.aabbTest(low - margin, high + margin, waker);
}

void PhysicsWorldImpl::RemoveStandalone(ColliderNode& node) {
  if (node.object) {
    // Done while the object still has its pose and shape. Without it, bodies asleep on a removed
    // floor would stay hanging in the air.
    WakeAround(*node.object);
    world_.removeCollisionObject(node.object.get());
    node.object.reset();
  }
  if (node.treeObject) {
    world_.removeCollisionObject(node.treeObject.get());
    node.treeObject.reset();
  }
}

void PhysicsWorldImpl::RefreshProxy(btCollisionObject& object) {
  StructureChanged();
  // Bullet drops the object's pairs and makes a new proxy, so the pair filter is asked again about
  // everything it overlaps.
  if (object.getBroadphaseHandle()) world_.refreshBroadphaseProxy(&object);
}

// Parts are measured at the body's simulated pose, standalone colliders at their object's pose,
// with the trees included. A collider that is not in the world gives an empty box at its
// transform's position.
Bounds PhysicsWorldImpl::BoundsOf(const ColliderNode& node) const {
  btVector3 low, high;
  if (node.inCompound) {
    node.shape->getAabb(node.body->body->getWorldTransform() * node.localInBody, low, high);
  } else if (node.object) {
    node.shape->getAabb(node.object->getWorldTransform(), low, high);
    if (node.treeObject) {
      btVector3 treeLow, treeHigh;
      node.treeShape->getAabb(node.treeObject->getWorldTransform(), treeLow, treeHigh);
      low.setMin(treeLow);
      high.setMax(treeHigh);
    }
  } else {
    Vec3 position = node.collider->GetTransform().Position();
    return Bounds{position, position};
  }
  return Bounds{ToVec3(low), ToVec3(high)};
}

// ---------------- bodies ----------------

void PhysicsWorldImpl::Add(Rigidbody& rigidbody) {
  if (*rigidbody.node_) return;
  auto node = std::make_unique<BodyNode>();
  node->rigidbody = &rigidbody;
  node->sequence = nextSequence_++;
  node->index = bodies_.size();
  node->compound = std::make_unique<btCompoundShape>(true, 0);
  // The null motion state means poses are moved by hand, in by SyncBody and out by WriteBack. The
  // inertia of 1 only serves until UpdateBody computes the real one.
  btRigidBody::btRigidBodyConstructionInfo info(rigidbody.Mass(), nullptr, node->compound.get(), btVector3(1, 1, 1));
  node->body = std::make_unique<btRigidBody>(info);
  node->body->setUserIndex(kBodyRole);
  node->body->setUserPointer(node.get());
  *rigidbody.node_ = node.get();
  MarkPending(*node);
  bodies_.push_back(std::move(node));
}

void PhysicsWorldImpl::Remove(Rigidbody& rigidbody) {
  BodyNode* node = *rigidbody.node_;
  if (!node) return;
  StructureChanged();
  // Copied because Detach erases from node->members while the loop runs.
  std::vector<ColliderNode*> members = node->members;
  for (ColliderNode* member : members) {
    Detach(*member);
    // Each former member looks for an owner again at the next Sync and ends up with a body higher
    // in the hierarchy or on its own.
    member->needsResolve = true;
    MarkPending(*member);
  }
  RemoveBodyFromWorld(*node);
  // Has to follow the loop above, since detaching a part queues this body again.
  if (node->pending) std::erase(pendingBodies_, node);
  *rigidbody.node_ = nullptr;
  size_t index = node->index;
  std::swap(bodies_[index], bodies_.back());
  bodies_[index]->index = index;
  bodies_.pop_back();
}

void PhysicsWorldImpl::DragChanged(Rigidbody& rigidbody) {
  BodyNode* node = *rigidbody.node_;
  if (!node || !node->body) return;
  // Damping depends on the step length as well as on the drag, so Step runs UpdateBody again when
  // the fixed step changes.
  ApplyDrag(*node->body, rigidbody, static_cast<float>(runtime_.GetClock().fixedDeltaTime));
}

void PhysicsWorldImpl::BodyChanged(Rigidbody& rigidbody) {
  if (BodyNode* node = *rigidbody.node_) {
    node->massDirty = true;
    MarkPending(*node);
  }
}

// Bullet places a body's origin at its centre of mass, so this is the object's pose shifted by
// centerOfMass along the object's own axes, without scale. An object at (2, 0, 0) turned 90
// degrees about y with its centre at (0, 0, 1) gives an origin of (3, 0, 0). WriteBack applies the
// reverse shift.
btTransform PhysicsWorldImpl::BodyFrame(const BodyNode& node) const {
  const Transform& transform = node.rigidbody->GetTransform();
  return ToBt(transform.Position(), transform.Rotation()) *
         btTransform(btQuaternion::getIdentity(), ToBt(node.centerOfMass));
}

namespace {
void ApplyKinematicFlag(btRigidBody& body, bool kinematic) {
  int flags = body.getCollisionFlags();
  if (kinematic) {
    body.setMassProps(0, btVector3(0, 0, 0));
    // Built from the flags read before setMassProps, which marks a massless body static; a static
    // body would not be treated as moving.
    body.setCollisionFlags((flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.forceActivationState(DISABLE_DEACTIVATION);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    body.setCollisionFlags(flags & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
    // Needs the forcing call, because Bullet's plain setActivationState does not leave
    // DISABLE_DEACTIVATION. A body that is merely asleep keeps its state.
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
  }
}
}  // namespace

void PhysicsWorldImpl::AddBodyToWorld(BodyNode& node) {
  if (node.inWorld) return;
  btRigidBody& body = *node.body;
  node.kinematic = node.rigidbody->IsKinematic();
  // The kinematic flag and the mass go in before addRigidBody, which chooses the collision group
  // and the gravity treatment by them.
  ApplyKinematicFlag(body, node.kinematic);
  // Passes back the inertia the body already has, so only the mass is set anew.
  if (!node.kinematic) body.setMassProps(node.rigidbody->Mass(), body.getLocalInertia());
  Transform& transform = node.rigidbody->GetTransform();
  node.layer = node.rigidbody->GetGameObject().Layer();
  node.syncedStamp = transform.WorldStamp();
  btTransform frame = BodyFrame(node);
  body.setWorldTransform(frame);
  body.setInterpolationWorldTransform(frame);
  world_.addRigidBody(&body);
  node.inWorld = true;
}

void PhysicsWorldImpl::RemoveBodyFromWorld(BodyNode& node) {
  if (!node.inWorld) return;
  LetGoOf(*node.body);
  world_.removeRigidBody(node.body.get());
  node.inWorld = false;
}

// Moves the parts into the body's frame after the centre of mass moved.
void PhysicsWorldImpl::RebaseParts(BodyNode& node) {
  // Uses the new centerOfMass, which the caller must have stored already. If the centre rises by
  // 0.5, a part's local pose drops by 0.5 and the body's origin rises by 0.5, leaving the part
  // where it was in the world.
  btTransform toBody = BodyFrame(node).inverse();
  for (ColliderNode* member : node.members) {
    if (!member->inCompound) continue;
    member->localInBody = toBody * ColliderPose(*member);
    int index = PartIndex(*node.compound, member->shape.get());
    // The false puts off the bounds, which are computed once after the loop.
    if (index >= 0) node.compound->updateChildTransform(index, member->localInBody, false);
  }
  node.compound->recalculateLocalAabb();
  btTransform frame = BodyFrame(node);
  node.body->setWorldTransform(frame);
  node.body->setInterpolationWorldTransform(frame);
}

// Inertia of the parts about the body's frame, each part's mass by its share of the volume (rotated
// parts use the squares of their rotation; products of inertia are left out).
void PhysicsWorldImpl::ComputeMassProperties(BodyNode& node, btVector3& inertia) {
  float mass = node.rigidbody->Mass();
  float volume = 0;
  for (const ColliderNode* member : node.members)
    if (member->inCompound) volume += member->volume;
  inertia.setValue(0, 0, 0);
  if (volume <= 0) {
    // Without parts there is no volume to share out. The inertia must still not be zero, as Bullet
    // reads zero as a body that cannot be turned.
    inertia.setValue(0.1f * mass, 0.1f * mass, 0.1f * mass);
    return;
  }
  for (const ColliderNode* member : node.members) {
    if (!member->inCompound) continue;
    float share = mass * member->volume / volume;
    btVector3 own;
    member->shape->calculateLocalInertia(share, own);
    const btMatrix3x3& basis = member->localInBody.getBasis();
    const btVector3& offset = member->localInBody.getOrigin();
    for (int row = 0; row < 3; ++row) {
      float turned = 0;
      // The diagonal of the part's inertia after rotation into the body's axes. A quarter turn
      // about z, for example, swaps the x and y values.
      for (int column = 0; column < 3; ++column) turned += basis[row][column] * basis[row][column] * own[column];
      // The parallel axis term: mass times the squared distance from this axis. With mass 6 and
      // volumes 1 and 2 the shares are 2 and 4; the first part, offset by (3, 0, 0), adds 0 about
      // x and 18 about y and z.
      inertia[row] += turned + share * (offset.length2() - offset[row] * offset[row]);
    }
  }
}

void PhysicsWorldImpl::UpdateBody(BodyNode& node) {
  Rigidbody& rigidbody = *node.rigidbody;
  btRigidBody& body = *node.body;
  node.massDirty = false;

  bool kinematic = rigidbody.IsKinematic();
  // Bullet sorts bodies into groups and lists when they are added, so a switch between kinematic
  // and dynamic takes the body out here and puts it back near the end.
  bool reAdd = node.inWorld && kinematic != node.kinematic;
  if (reAdd) RemoveBodyFromWorld(node);

  Vec3 center{0, 0, 0};
  if (rigidbody.centerOfMassSet_) {
    center = rigidbody.centerOfMass_;
  } else {
    float volume = 0;
    for (const ColliderNode* member : node.members)
      if (member->inCompound) {
        // Average of the part centres weighted by volume: volumes 1 and 3 at x = 0 and x = 4 give
        // x = 3. Without parts the centre stays at the object's origin.
        center += member->centerInObject * member->volume;
        volume += member->volume;
      }
    if (volume > 0) center /= volume;
  }
  // Parts that joined or left set aabbDirty, so the rebase also runs when the centre itself has
  // not moved.
  if (SqrMagnitude(center - node.centerOfMass) > 1e-12f || node.aabbDirty) {
    node.centerOfMass = center;
    RebaseParts(node);
  }

  btVector3 inertia;
  ComputeMassProperties(node, inertia);
  if (kinematic) {
    ApplyKinematicFlag(body, true);
  } else {
    ApplyKinematicFlag(body, false);
    body.setMassProps(rigidbody.Mass(), inertia);
  }
  body.updateInertiaTensor();

  RigidbodyConstraints constraints = rigidbody.Constraints();
  // Bullet multiplies movement along each axis by these factors, so 0 freezes an axis and 1 leaves
  // it free.
  auto free = [&](RigidbodyConstraints flag) { return HasFlag(constraints, flag) ? 0.0f : 1.0f; };
  body.setLinearFactor(btVector3(free(RigidbodyConstraints::FreezePositionX),
                                 free(RigidbodyConstraints::FreezePositionY),
                                 free(RigidbodyConstraints::FreezePositionZ)));
  body.setAngularFactor(btVector3(free(RigidbodyConstraints::FreezeRotationX),
                                  free(RigidbodyConstraints::FreezeRotationY),
                                  free(RigidbodyConstraints::FreezeRotationZ)));

  ApplyDrag(body, rigidbody, static_cast<float>(runtime_.GetClock().fixedDeltaTime));
  if (rigidbody.UseGravity()) {
    // The flag decides whether Bullet hands the world's gravity to this body, both when it is
    // added and when the world's gravity changes.
    body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(world_.getGravity());
  } else {
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(btVector3(0, 0, 0));
  }
  body.setSleepingThresholds(kSleepLinear, kSleepAngular);

  const ColliderNode* first = nullptr;
  for (const ColliderNode* member : node.members)
    if (member->inCompound && (!first || member->sequence < first->sequence)) first = member;
  body.setFriction(first ? first->collider->Friction() : 0.6f);
  body.setRestitution(first ? first->collider->Bounciness() : 0.0f);

  // Fast small bodies sweep a sphere inside their shape each step so that they do not pass through floors.
  node.compound->recalculateLocalAabb();
  if (!kinematic && node.compound->getNumChildShapes() > 0) {
    btVector3 low, high;
    node.compound->getAabb(btTransform::getIdentity(), low, high);
    btVector3 half = (high - low) * 0.5f;
    // With half extents of 0.5, 0.1 and 0.25 the threshold is 0.1 and the sphere's radius 0.08, so
    // SweepFastBodies checks steps longer than 0.1.
    float smallest = std::min({half.x(), half.y(), half.z()});
    body.setCcdMotionThreshold(smallest);
    body.setCcdSweptSphereRadius(smallest * 0.8f);
  } else {
    // A threshold of zero turns the sweep off; SweepFastBodies skips such bodies.
    body.setCcdMotionThreshold(0);
  }
  node.aabbDirty = false;

  if (reAdd) AddBodyToWorld(node);
  if (node.inWorld) {
    world_.updateSingleAabb(&body);
    // A sleeping body would not react to its new mass, gravity or constraints until something else
    // woke it.
    if (!kinematic) body.activate(true);
  }
}

}  // namespace morkel
