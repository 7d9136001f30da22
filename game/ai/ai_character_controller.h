// ai_character_controller.h: the direct brain of an AI character: every frame on the server it picks
// or follows its target, turns towards the point it walks to, walks there through the character's own
// movement (MoveToPosition), jumps when something stands right in front of it and attacks targets in
// reach; without a target it wanders round its start point. The look for something in front is taken
// at a fixed step, only while the character walks or has a target and at most kObstacleCheckInterval
// apart: there it follows the characters' moves, which leave the physics world nothing new to place
// (a ray after a frame's turns costs a look at every pose that changed); a press lasts one step.
#pragma once

#include "game/ai/ai_controller.h"

namespace morkel {

class AICharacterController : public AIController {
  MORKEL_COMPONENT(AICharacterController, AIController)
  MORKEL_NETWORKED(AICharacterController)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;  // the look in front (on the server, for a living character)

  // The jump decision: a ray kObstacleReach long along the character's forward axis, from knee height
  // (kObstacleRayHeight above its feet, so the ground it stands on is not an obstacle), that meets
  // anything but the character itself presses jump, at most once per jumpTime; otherwise the jump
  // is released.
  void FrontObstacleChecker();
  // Whether this frame takes the look in front: walking or chasing, and the interval over.
  bool ObstacleCheckDue(double now) const;

  double jumpTemp = 0;  // time of the last jump decision
  float jumpTime = 0;   // pause before the next jump is allowed
  int32_t JumpRate = 20;  // bound of the random jump pause, in tenths of a second
  double obstacleCheckTemp = -1;  // time of the last look in front (-1: none yet)

  static constexpr float kObstacleReach = 1;
  static constexpr float kObstacleRayHeight = 0.4f;
  static constexpr double kObstacleCheckInterval = 0.1;
};

}  // namespace morkel
