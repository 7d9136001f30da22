// character_joint.h: a limited ball joint between the rigid body of its object and another body (the
// limbs of a ragdoll). It holds the two bodies together at `anchor` (a point in this object's frame)
// in the pose they had when both first stood in the world together: from there this object's body (the
// limb) may bend away by at most `swingLimit` degrees and turn about its own length (from the anchor to
// its centre of mass) by at most `twistLimit`. The two bodies do not
// collide with each other. Without both bodies in the world the joint waits; a body that leaves the
// world (removed, disabled, turned kinematic or back) lets go, and the joint takes hold again in the
// pose of that moment once both are back.
#pragma once

#include "runtime/core/component.h"
#include "runtime/core/object.h"
#include "runtime/math/math.h"

namespace morkel {

class Rigidbody;
namespace physics_detail {
struct JointNode;
}

class CharacterJoint : public Component {
  MORKEL_COMPONENT(CharacterJoint, Component)
 public:
  ~CharacterJoint() override;
  void OnEnable() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;

  // Whether the joint holds its two bodies now.
  bool Holding() const;

  Ref<Rigidbody> connectedBody;
  Vec3 anchor{0, 0, 0};
  float swingLimit = 45;  // degrees
  float twistLimit = 20;  // degrees

 private:
  friend class PhysicsWorldImpl;
  Transient<physics_detail::JointNode*> node_;
};

}  // namespace morkel
