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
  }

  TakeHold();
  world_.stepSimulation(deltaTime, 0, deltaTime);
  WriteBack();
  GatherContacts();
  DeliverContacts();
}

}  // namespace morkel
