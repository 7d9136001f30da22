// ladder.h: a ladder's trigger volume. Every physics step a character stays inside it climbs at its
// forward input: forward input climbs up, backward input climbs down, none holds it on the ladder
// without falling. Only characters with a first-person control are moved.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class Ladder : public Component {
  MORKEL_COMPONENT(Ladder, Component)
 public:
  void OnTriggerStay(Collider& other) override;
};

}  // namespace morkel
