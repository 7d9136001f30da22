// world_step.cpp: the world's Bullet set-up, its settings, and one fixed step: sync, moves, simulate,
// write back, contacts.
#include "runtime/physics/world_internal.h"

#include "runtime/core/game_object.h"

namespace morkel {

using namespace physics_detail;

PhysicsWorldImpl::PhysicsWorldImpl(Runtime& runtime)
    : runtime_(runtime) {
  for (uint32_t& mask : layerMasks_) mask = kAllLayers;
  pairFilter_.world = this;
  broadphase_.getOverlappingPairCache()->setOverlapFilterCallback(&pairFilter_);
  // Moved static colliders update their own bounds; only awake objects are refreshed each step.
  world_.setForceUpdateAllAabbs(false);
  world_.setGravity(btVector3(0, -9.81f, 0));
  stepHook_ = runtime_.AddPhaseHook(FramePhase::FixedStep,
                                    [this] { Step(static_cast<float>(runtime_.GetClock().fixedDeltaTime)); });
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
  runtime_.RemovePhaseHook(stepHook_);
  // Every component has left by now; anything still here is taken out before the world goes.
  for (auto& joint : joints_) {
    LetGo(*joint);
    *joint->joint->node_ = nullptr;
  }
  for (auto& node : colliders_) {
    RemoveStandalone(*node);
    *node->collider->node_ = nullptr;
  }
  for (auto& body : bodies_) {
    RemoveBodyFromWorld(*body);
    *body->rigidbody->node_ = nullptr;
  }
}

Vec3 PhysicsWorldImpl::Gravity() const { return ToVec3(world_.getGravity()); }

void PhysicsWorldImpl::SetGravity(Vec3 gravity) {
  world_.setGravity(ToBt(gravity));
  for (auto& body : bodies_)
    if (body->inWorld && !body->kinematic) body->body->activate(true);
}

void PhysicsWorldImpl::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  uint32_t bitA = 1u << layerA;
  uint32_t bitB = 1u << layerB;
  StructureChanged();
  if (ignore) {
    layerMasks_[layerA] &= ~bitB;
    layerMasks_[layerB] &= ~bitA;
  } else {
    layerMasks_[layerA] |= bitB;
    layerMasks_[layerB] |= bitA;
  }
  layerMatrixChanged_ = true;
}

void PhysicsWorldImpl::Step(float deltaTime) {
  Sync();
  PollLayers();
  if (deltaTime != dampingStep_) {
    dampingStep_ = deltaTime;
    for (auto& body : bodies_)
      if (body->inWorld) UpdateBody(*body);
  }

  for (auto& node : bodies_) {
    if (!node->inWorld) continue;
    btRigidBody& body = *node->body;
    if (node->movePosition || node->moveRotation) {
      const Transform& transform = node->rigidbody->GetTransform();
      Vec3 position = node->movePosition.value_or(transform.Position());
      Quat rotation = node->moveRotation.value_or(transform.Rotation());
      btTransform frame = ToBt(position, rotation) * btTransform(btQuaternion::getIdentity(), ToBt(node->centerOfMass));
      body.setWorldTransform(frame);
      if (!node->kinematic) {
        body.setInterpolationWorldTransform(frame);
        body.activate(true);
        node->movePosition.reset();
        node->moveRotation.reset();
      }
    }
    node->velocityBeforeStep = body.getLinearVelocity();
    node->originBeforeStep = body.getWorldTransform().getOrigin();
  }

  TakeHold();
  world_.stepSimulation(deltaTime, 0, deltaTime);
  SleepersChanged();
  SweepFastBodies();
  FollowersSleepWithBodies();
  WriteBack();
  GatherContacts();
  DeliverContacts();
}

void PhysicsWorldImpl::FollowersSleepWithBodies() {
  for (auto& node : bodies_) {
    const bool asleep = node->inWorld && node->body->getActivationState() == ISLAND_SLEEPING;
    if (asleep == node->followersAsleep) continue;
    node->followersAsleep = asleep;
    for (ColliderNode* member : node->members)
      if (!member->inCompound && member->object)
        member->object->forceActivationState(asleep ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
  }
}

namespace {

// The nearest static surface with contact response that the body's layers meet, that it was not already
// touching (a body resting on the ground is the solver's to handle) and that it does not start inside.
// Moving things (characters, doors, platforms) are left to the solver.
struct SurfaceSweep : btCollisionWorld::ClosestConvexResultCallback {
  SurfaceSweep(BodyNode& self, btOverlappingPairCache& pairs, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), node_(self), self_(*self.body), pairs_(pairs) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (other == &self_ || !other->hasContactResponse() || !other->isStaticObject()) return false;
    // A collider of the body's own object that follows it without being part of its shape.
    if (static_cast<const ColliderNode*>(other->getUserPointer())->body == &node_) return false;
    // A solid the body starts inside (a thrown item in its thrower's hit boxes) does not stop it.
    if (other->getCollisionShape()->isConvex()) {
      btVector3 low, high;
      other->getCollisionShape()->getAabb(other->getWorldTransform(), low, high);
      const btVector3& start = m_convexFromWorld;
      if (start.x() >= low.x() && start.y() >= low.y() && start.z() >= low.z() && start.x() <= high.x() &&
          start.y() <= high.y() && start.z() <= high.z())
        return false;
    }
    if (!pairs_.needsBroadphaseCollision(self_.getBroadphaseHandle(), proxy)) return false;
    if (btBroadphasePair* pair = pairs_.findPair(self_.getBroadphaseHandle(), proxy); pair && pair->m_algorithm) {
      btManifoldArray manifolds;
      pair->m_algorithm->getAllContactManifolds(manifolds);
      for (int i = 0; i < manifolds.size(); ++i)
        if (manifolds[i]->getNumContacts() > 0) return false;
    }
    return true;
  }

  const BodyNode& node_;
  btRigidBody& self_;
  btOverlappingPairCache& pairs_;
};

}  // namespace

void PhysicsWorldImpl::SweepFastBodies() {
  for (auto& node : bodies_) {
    if (!node->inWorld || node->kinematic) continue;
    btRigidBody& body = *node->body;
    btScalar threshold = body.getCcdMotionThreshold();
    if (threshold <= 0 || !body.isActive() || !body.getBroadphaseHandle()) continue;
    btTransform to = body.getWorldTransform();
    btVector3 motion = to.getOrigin() - node->originBeforeStep;
    if (motion.length2() <= threshold * threshold) continue;
    btSphereShape probe(body.getCcdSweptSphereRadius());
    btTransform from(to.getRotation(), node->originBeforeStep);
    SurfaceSweep sweep(*node, *world_.getPairCache(), from.getOrigin(), to.getOrigin());
    world_.convexSweepTest(&probe, from, to, sweep);
    if (!sweep.hasHit()) continue;
    btVector3 normal = sweep.m_hitNormalWorld;
    if (normal.dot(motion) > 0) normal = -normal;  // the side the body came from
    to.setOrigin(node->originBeforeStep + motion * sweep.m_closestHitFraction + normal * btScalar(0.002));
    body.setWorldTransform(to);
    body.setInterpolationWorldTransform(to);
    btVector3 velocity = body.getLinearVelocity();
    btScalar into = velocity.dot(normal);
    if (into < 0) body.setLinearVelocity(velocity - normal * into);
  }
}

}  // namespace morkel
