// ladder.cpp: climbing inside a ladder's trigger volume.
#include "game/character/ladder.h"

#include "game/character/fps_controller.h"
#include "runtime/physics/physics.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(Ladder);

void Ladder::OnTriggerStay(Collider& other) {
  if (auto* control = other.GetGameObject().GetComponent<FPSController>()) control->Climb(control->inputDirection.z);
}

}  // namespace morkel
