// character_joint.cpp: the joint component; the world keeps its constraint (world_joints.cpp).
#include "runtime/physics/character_joint.h"

#include "runtime/core/registry.h"
#include "runtime/physics/world_internal.h"

namespace morkel {

// Enters the joint into the physics world when enabled and takes it out when disabled or
// destroyed. node_ links it to the world's record.
MORKEL_REGISTER_COMPONENT(CharacterJoint);

CharacterJoint::~CharacterJoint() {
  // A null node means the world keeps no record of this joint, so there is nothing to remove.
  if (*node_)
    if (PhysicsWorldImpl* world = PhysicsWorldImpl::Find(*this)) world->Remove(*this);
}

void CharacterJoint::OnEnable() {
  if (PhysicsWorldImpl* world = PhysicsWorldImpl::Of(*this)) world->Add(*this);
}

void CharacterJoint::OnDisable() {
  if (PhysicsWorldImpl* world = PhysicsWorldImpl::Find(*this)) world->Remove(*this);
}

void CharacterJoint::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("connectedBody", connectedBody);
  v.Field("anchor", anchor);
  v.Field("swingLimit", swingLimit);
  v.Field("twistLimit", twistLimit);
}

// A node without a constraint is a joint still waiting for its bodies.
bool CharacterJoint::Holding() const { return *node_ && (*node_)->constraint != nullptr; }

}  // namespace morkel
