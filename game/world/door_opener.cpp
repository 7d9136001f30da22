// door_opener.cpp: the door handle's use.
#include "game/world/door_opener.h"

#include "game/character/character_system.h"
#include "game/world/door_frame.h"

namespace morkel {

// Turns a use of the handle into a door flip; since the door gets its own key back, only its
// cooldown and server check can refuse.
MORKEL_REGISTER_COMPONENT(DoorOpener);

void DoorOpener::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Door", Door);
}

void DoorOpener::Start() {
  Base::Start();
  if (!Door) Door = GetGameObject().GetComponent<DoorFrame>();
}

void DoorOpener::Pickup(CharacterSystem* character) {
  // Repeats the lookup from Start, for a use while Door is still unset.
  if (!Door) Door = GetGameObject().GetComponent<DoorFrame>();
  if (DoorFrame* door = Door.Get()) door->AccessDoor(door->DoorKey);
  characterTemp = character;
}

}  // namespace morkel
