// nav_agent.cpp: the navigation agent. For now it steers straight at its destination; the navigation mesh
// planner replaces the straight line.
#include "runtime/nav/nav_agent.h"

#include "runtime/core/game_object.h"
#include "runtime/core/registry.h"
#include "runtime/core/time.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(NavMeshAgent);

bool NavMeshAgent::SetDestination(Vec3 target) {
  destination_ = target;
  hasPath_ = true;
  pathPartial_ = false;
  isStopped_ = false;
  return true;
}

float NavMeshAgent::RemainingDistance() const {
  if (!hasPath_) return 0;
  Vec3 gap = destination_ - GetTransform().Position();
  gap.y = 0;
  return glm::length(gap);
}

void NavMeshAgent::ResetPath() {
  hasPath_ = false;
  pathPartial_ = false;
  desiredVelocity_ = Vec3{0, 0, 0};
}

void NavMeshAgent::Warp(Vec3 position) {
  GetTransform().SetPosition(position);
  ResetPath();
}

void NavMeshAgent::Update() {
  const Vec3 position = GetTransform().Position();
  steeringTarget_ = hasPath_ ? destination_ : position;
  desiredVelocity_ = Vec3{0, 0, 0};
  if (!hasPath_ || isStopped_) return;
  Vec3 gap = destination_ - position;
  gap.y = 0;
  const float distance = glm::length(gap);
  if (distance <= stoppingDistance_ || distance < 1e-4f) return;
  desiredVelocity_ = gap * (speed_ / distance);
}

void NavMeshAgent::OnDisable() { desiredVelocity_ = Vec3{0, 0, 0}; }

void NavMeshAgent::VisitFields(FieldVisitor& visitor) {
  Base::VisitFields(visitor);
  visitor.Field("speed", speed_);
  visitor.Field("angularSpeed", angularSpeed_);
  visitor.Field("acceleration", acceleration_);
  visitor.Field("stoppingDistance", stoppingDistance_);
  visitor.Field("radius", radius_);
  visitor.Field("height", height_);
  visitor.Field("avoidancePriority", avoidancePriority_);
}

}  // namespace morkel
