// door_opener.h: the handle of a door: using it presents the door's own key, so each use flips the door
// at most once per the door's cooldown.
#pragma once

#include "game/world/object_trigger.h"

namespace morkel {

class DoorFrame;

class DoorOpener : public ObjectTrigger {
  MORKEL_COMPONENT(DoorOpener, ObjectTrigger)
 public:
  void VisitFields(FieldVisitor& v) override;
  // The door on the same object when none is authored.
  void Start() override;

  // On the server: Door.AccessDoor(Door.DoorKey) when there is a door; characterTemp := the character.
  void Pickup(CharacterSystem* character) override;

  Ref<DoorFrame> Door;
};

}  // namespace morkel
