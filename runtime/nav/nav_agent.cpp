// nav_agent.cpp: the navigation agent's side: its fields, and handing its requests to the runtime's
// navigation mesh, which steps the crowd and writes back each agent's velocity.
#include "runtime/nav/nav_agent.h"

#include "runtime/core/game_object.h"
#include "runtime/core/registry.h"
#include "runtime/core/runtime.h"
#include "runtime/nav/nav_mesh.h"

namespace morkel {

// Passes the agent's requests to the NavMesh service of its object's runtime and holds the state
// the two share. Setting a destination, enabling and starting look the service up through MeshOf;
// dropping a path, stepping and leaving go through mesh_, and do nothing there while it is null.
MORKEL_REGISTER_COMPONENT(NavMeshAgent);

namespace {
NavMesh* MeshOf(const NavMeshAgent& agent) {
  Runtime* runtime = agent.GetGameObject().GetRuntime();
  return runtime ? &runtime->Service<NavMesh>() : nullptr;
}
}  // namespace

NavMeshAgent::~NavMeshAgent() {
  if (*mesh_) (*mesh_)->Unregister(*this);
}

bool NavMeshAgent::SetDestination(Vec3 target) {
  destination_ = target;
  isStopped_ = false;
  NavMesh* mesh = MeshOf(*this);
  if (mesh && mesh->Plan(*this, target)) return true;
  // A failed plan also drops the path to any earlier destination, so the agent does not go on
  // toward the old target. destination_ keeps the new one.
  ResetPath();
  return false;
}

void NavMeshAgent::ResetPath() {
  hasPath_ = false;
  pathPartial_ = false;
  remainingDistance_ = 0;
  desiredVelocity_ = Vec3{0, 0, 0};
  if (*mesh_) (*mesh_)->DropPath(*this);
}

void NavMeshAgent::Warp(Vec3 position) {
  GetTransform().SetPosition(position);
  ResetPath();
}

void NavMeshAgent::OnEnable() {
  if (NavMesh* mesh = MeshOf(*this)) mesh->Register(*this);
}

void NavMeshAgent::Start() {
  if (NavMesh* mesh = MeshOf(*this)) mesh->EnsureBaked();
}

void NavMeshAgent::Update() {
  if (*mesh_) (*mesh_)->Step();
}

void NavMeshAgent::OnDisable() {
  // Whoever still reads DesiredVelocity() after the disable would otherwise go on moving the body
  // at the last velocity.
  desiredVelocity_ = Vec3{0, 0, 0};
  if (*mesh_) (*mesh_)->Unregister(*this);
}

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
