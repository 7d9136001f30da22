// nav_agent.h: a navigation guide: an object with its own navigation agent that stays near its owner.
// When the owner is gone or shrunk to nothing the guide removes itself; when it strays DistanceLimit or
// more from the owner it is put back at the owner's position.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class NavMeshAgent;

class NavAgent : public Component {
  MORKEL_COMPONENT(NavAgent, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;   // finds the agent, gives it a random avoidance priority, shows or hides the guide
  void Update() override;

  // Sends the guide towards `position`.
  void SetTarget(Vec3 position);

  Ref<GameObject> Owner;
  float DistanceLimit = 1;
  Ref<NavMeshAgent> navMeshAgent;
  bool Show = false;

  // An owner scaled to this size or less on every axis counts as gone.
  static constexpr float kVanishedScale = 1e-5f;
};

}  // namespace morkel
