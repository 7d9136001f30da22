// player_spawner.h: a spawn point of a level. Its own position is where characters appear; its box
// (the object's scale across x and z) is the area SpawnPoint() picks from.
#pragma once

#include "runtime/core/core.h"

#include <cstdint>

namespace morkel {

class PlayerSpawner : public Component {
  MORKEL_COMPONENT(PlayerSpawner, Component)
 public:
  void VisitFields(FieldVisitor& v) override;

  // A random whole-unit point of the box, put on the ground below it.
  Vec3 SpawnPoint();
  // The ground straight below `position` (within 1000 units) plus Offset; `position` when none.
  Vec3 DetectGround(Vec3 position);

  Vec3 Offset{0, 1, 0};
  int32_t Index = -1;  // the spawn group this point answers for; -1: none
};

}  // namespace morkel
