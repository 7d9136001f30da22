// nav_agent.cpp: the navigation guide's leash to its owner.
#include "game/ai/nav_agent.h"

#include "runtime/nav/nav_agent.h"
#include "runtime/render/render.h"

#include <cmath>

namespace morkel {

// Update checks the owner first and then the distance, so a guide is either removed, put back or
// left to walk to the point last given to SetTarget. SetTarget has an effect only after Start has
// found the agent.
MORKEL_REGISTER_COMPONENT(NavAgent);

void NavAgent::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Owner", Owner);
  v.Field("DistanceLimit", DistanceLimit);
  v.Field("Show", Show);
}

void NavAgent::Start() {
  navMeshAgent = GetComponent<NavMeshAgent>();
  if (NavMeshAgent* agent = navMeshAgent.Get()) agent->SetAvoidancePriority(Random::Current().Range(0, 100));
  if (Renderer* renderer = GetComponent<Renderer>()) renderer->SetEnabled(Show);
}

void NavAgent::Update() {
  GameObject* owner = Owner.Get();
  if (owner) {
    const Vec3 scale = owner->GetTransform().LocalScale();
    // All three axes have to be tiny, so an owner flattened on one axis still counts as present;
    // the absolute values let mirrored scales pass as normal ones.
    if (std::abs(scale.x) <= kVanishedScale && std::abs(scale.y) <= kVanishedScale &&
        std::abs(scale.z) <= kVanishedScale)
      owner = nullptr;
  }
  if (!owner) {
    Destroy(&GetGameObject());
    return;
  }
  const Vec3 home = owner->GetTransform().Position();
  if (Distance(GetTransform().Position(), home) >= DistanceLimit) GetTransform().SetPosition(home);
}

void NavAgent::SetTarget(Vec3 position) {
  if (NavMeshAgent* agent = navMeshAgent.Get()) agent->SetDestination(position);
}

}  // namespace morkel
