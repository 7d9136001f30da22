// level.h: a level's difficulty switch: at start it wakes the enemy spawner group of the stored
// difficulty ("Level", 0 to 3); its four operations store the difficulty for the next session.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class Level : public Component {
  MORKEL_COMPONENT(Level, Component)
 public:
  static constexpr const char* kLevelKey = "Level";

  void VisitFields(FieldVisitor& v) override;
  // With BotSpawner0 set: activates the group of the stored difficulty (default 0). An unknown value
  // activates none; groups are never deactivated here (the scene keeps the others inactive).
  void Start() override;

  void ModoEasy();
  void ModoMedium();
  void ModoHard();
  void ModoInsane();

  Ref<GameObject> BotSpawner0;
  Ref<GameObject> BotSpawner1;
  Ref<GameObject> BotSpawner2;
  Ref<GameObject> BotSpawner3;
};

}  // namespace morkel
