// ai_character_controller_nav.h: the navigating brain of an AI character. On the server it thinks
// AIUpdateRate times a second: it tells the character whether a player is near (which sets how often
// the character sends its pose), picks or follows its target, attacks it in reach and hands the
// navigation agent its destination, stopping distance and speed. Every frame on the server the body
// walks along the agent's wanted velocity through the character's motor (so ground, walls and placed
// objects hold it) and turns towards the point it heads for.
#pragma once

#include "game/ai/ai_controller.h"

namespace morkel {

class NavMeshAgent;

class AICharacterControllerNav : public AIController {
  MORKEL_COMPONENT(AICharacterControllerNav, AIController)
  MORKEL_NETWORKED(AICharacterControllerNav)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;   // finds the agent and gives it a random avoidance priority
  void Update() override;

  // One think (called AIUpdateRate times a second by Update).
  void Think();

  float AIUpdateRate = 8;    // thinks a second
  float SyncDistance = 10;   // radius of the test whether a player is near
  Ref<NavMeshAgent> navAgent;
  double timeTmp = 0;        // time of the last think

  static constexpr float kStopShort = 0.1f;  // the agent stops this much inside the attack range
  static constexpr float kReplanDistance = 0.25f;  // a destination moved less than this keeps its path
};

}  // namespace morkel
