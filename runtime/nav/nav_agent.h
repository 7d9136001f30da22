// nav_agent.h: the navigation agent: a component that plans a path over the level's navigation mesh to a
// destination and steers along it (the mesh and the crowd of agents are in nav_mesh.h).
//
// The agent plans and steers; it does not move its object. Whoever moves the body (an AI character's
// motor and capsule, so that ground, walls and placed objects hold it) reads DesiredVelocity() each frame,
// and the agent follows the body: every update it starts from its object's own position. Teleporting the
// object (or Warp) is therefore always accepted: the agent finds itself on the mesh again and plans its
// destination anew from there. A new destination resumes a stopped agent. A destination that cannot be
// reached gives a partial path to the nearest reachable point, and the agent stops there (a body's width
// inside the edge of the walkable area, where it can come to rest).
//
// Steering: toward the next corner of the path at up to Speed(), changing velocity by at most
// Acceleration() a second, turning early into corners and stepping round other agents (those of a
// lower priority number keep their line more, those of a higher one give way more). It slows down so as
// to halt where the distance left along the path equals the stopping distance, and wants no velocity
// from there on. The turning speed is for whoever turns the body; the agent's velocity does not wait
// for it.
#pragma once

#include "runtime/core/core.h"
#include "runtime/math/math.h"

namespace morkel {

class NavMesh;

// Agents run their steps before most components (execution order -10), so that a controller's Update
// reads the velocity of this frame's crowd step.
class NavMeshAgent : public Component {
  MORKEL_COMPONENT(NavMeshAgent, Component)
  MORKEL_EXECUTION_ORDER(-10)

 public:
  // Plans a path from the object's position to `target` and resumes the agent. Returns whether a path was
  // found (a partial one counts); false leaves the agent without a path.
  bool SetDestination(Vec3 target);
  Vec3 Destination() const { return destination_; }
  bool HasPath() const { return hasPath_; }
  // The path ends short of the destination (which cannot be reached).
  bool PathPartial() const { return pathPartial_; }
  // The distance left along the path; 0 without a path.
  float RemainingDistance() const { return hasPath_ ? remainingDistance_ : 0; }
  // Where the path ends: the destination, or the reachable point nearest it (the object's position
  // without a path).
  Vec3 PathEnd() const { return hasPath_ ? pathEnd_ : GetTransform().Position(); }

  // Stops steering (DesiredVelocity() becomes zero) and keeps the path; SetDestination resumes.
  void Stop() { isStopped_ = true; }
  bool IsStopped() const { return isStopped_; }
  // Drops the path.
  void ResetPath();
  // Puts the object at `position` and drops the path.
  void Warp(Vec3 position);

  // Where the agent wants its body to go now, in world units a second: toward the next corner of the path
  // at up to Speed(), slowing within the stopping distance of the end, zero when stopped or without a path.
  Vec3 DesiredVelocity() const { return desiredVelocity_; }
  // The next corner of the path (the object's position without one).
  Vec3 SteeringTarget() const { return steeringTarget_; }

  float Speed() const { return speed_; }
  void SetSpeed(float speed) { speed_ = speed; }
  float AngularSpeed() const { return angularSpeed_; }  // degrees a second
  void SetAngularSpeed(float degrees) { angularSpeed_ = degrees; }
  float Acceleration() const { return acceleration_; }
  void SetAcceleration(float acceleration) { acceleration_ = acceleration; }
  float StoppingDistance() const { return stoppingDistance_; }
  void SetStoppingDistance(float distance) { stoppingDistance_ = distance; }
  float Radius() const { return radius_; }
  void SetRadius(float radius) { radius_ = radius; }
  float Height() const { return height_; }
  void SetHeight(float height) { height_ = height; }
  // 0 (most important) to 99; lower priorities are not pushed aside by higher ones.
  int AvoidancePriority() const { return avoidancePriority_; }
  void SetAvoidancePriority(int priority) { avoidancePriority_ = priority; }

  ~NavMeshAgent() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& visitor) override;

 private:
  float speed_ = 3.5f;
  float angularSpeed_ = 120;
  float acceleration_ = 8;
  float stoppingDistance_ = 0;
  float radius_ = 0.5f;
  float height_ = 2;
  int avoidancePriority_ = 50;

  Vec3 destination_{0, 0, 0};
  Vec3 steeringTarget_{0, 0, 0};
  Vec3 desiredVelocity_{0, 0, 0};
  bool hasPath_ = false;
  bool pathPartial_ = false;
  bool isStopped_ = false;
  Vec3 pathEnd_{0, 0, 0};
  double plannedAt_ = -1e300;  // when the path was last planned in full
  float remainingDistance_ = 0;

  friend class NavMesh;
  Transient<NavMesh*> mesh_;  // the mesh this agent is registered with
  Transient<int> slot_;        // its crowd index + 1; 0 while it has no place in the crowd
  Vec3 followed_{0, 0, 0};     // where its object stood at the last crowd step
};

}  // namespace morkel
