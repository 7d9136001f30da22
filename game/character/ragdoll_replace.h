// ragdoll_replace.h: lets a dead body fall as a ragdoll, then freezes it. From its start the body falls
// freely for at least DisableDelay seconds; once its root part (RootRagdoll) rests (speed squared at
// most kRestSpeedSquared), or when it has no root part, every rigid body of the body turns kinematic,
// every collider goes, and this component removes itself: a static, non-colliding pose.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class RagdollReplace : public Component {
  MORKEL_COMPONENT(RagdollReplace, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  // The first direct child of `dst` with a rigid body, searching depth first; false when there is none.
  bool FindRoot(GameObject& dst);
  // Makes every rigid body at and below `dst` kinematic and destroys every collider there.
  void FindRigidBody(GameObject& dst);

  static constexpr float kRestSpeedSquared = 0.01f;

  float DisableDelay = 5;
  Ref<GameObject> RootRagdoll;
  double timeTemp = 0;
};

}  // namespace morkel
