// world_joints.cpp: joints joining and leaving the world, taking hold once both bodies are in it and
// letting go when one leaves.
#include "runtime/physics/character_joint.h"
#include "runtime/physics/world_internal.h"

#include <algorithm>

namespace morkel {

using physics_detail::JointNode;
using physics_detail::ToBt;

void PhysicsWorldImpl::Add(CharacterJoint& joint) {
  if (*joint.node_) return;
  auto node = std::make_unique<JointNode>();
  node->joint = &joint;
  *joint.node_ = node.get();
  joints_.push_back(std::move(node));
}

void PhysicsWorldImpl::Remove(CharacterJoint& joint) {
  JointNode* node = *joint.node_;
  if (!node) return;
  LetGo(*node);
  *joint.node_ = nullptr;
  std::erase_if(joints_, [&](const std::unique_ptr<JointNode>& held) { return held.get() == node; });
}

void PhysicsWorldImpl::LetGo(JointNode& node) {
  if (!node.constraint) return;
  world_.removeConstraint(node.constraint.get());
  node.constraint.reset();
  node.a = node.b = nullptr;
}

void PhysicsWorldImpl::LetGoOf(const btRigidBody& body) {
  for (auto& node : joints_)
    if (node->a == &body || node->b == &body) LetGo(*node);
}

void PhysicsWorldImpl::TakeHold() {
  for (auto& held : joints_) {
    JointNode& node = *held;
    if (node.constraint) continue;
    CharacterJoint& joint = *node.joint;
    Rigidbody* own = joint.GetComponent<Rigidbody>();
    Rigidbody* other = joint.connectedBody.Get();
    BodyNode* a = own ? NodeOf(*own) : nullptr;
    BodyNode* b = other ? NodeOf(*other) : nullptr;
    if (!a || !b || a == b || !a->inWorld || !b->inWorld) continue;
    // Both frames sit at the anchor, their twist axis along the limb (from the anchor to this body's
    // centre of mass): the joint's rest is the pose of this moment, a bend is a swing, a turn about the
    // limb a twist.
    Vec3 anchor = joint.GetTransform().TransformPoint(joint.anchor);
    const btVector3& center = a->body->getCenterOfMassPosition();
    Vec3 along = Normalized(Vec3(center.x(), center.y(), center.z()) - anchor);
    Quat axes = SqrMagnitude(along) > 0 ? FromToRotation(Vector3::right, along) : Identity();
    btTransform pivot(ToBt(axes), ToBt(anchor));
    btTransform inA = a->body->getWorldTransform().inverse() * pivot;
    btTransform inB = b->body->getWorldTransform().inverse() * pivot;
    auto constraint = std::make_unique<btConeTwistConstraint>(*a->body, *b->body, inA, inB);
    float swing = std::clamp(joint.swingLimit, 0.0f, 180.0f) * kDeg2Rad;
    float twist = std::clamp(joint.twistLimit, 0.0f, 180.0f) * kDeg2Rad;
    constraint->setLimit(swing, swing, twist);
    world_.addConstraint(constraint.get(), true);
    node.a = a->body.get();
    node.b = b->body.get();
    node.constraint = std::move(constraint);
    a->body->activate(true);
    b->body->activate(true);
  }
}

}  // namespace morkel
