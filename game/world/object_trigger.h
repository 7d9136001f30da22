// object_trigger.h: something a player uses in place (a door's handle, a shop's counter): it shows its
// text while looked at, remembers who used it, and forgets that user once they walk farther than
// DistanceLimit away. Subclasses give the use its effect by overriding Pickup.
#pragma once

#include "runtime/core/core.h"

#include <string>

namespace morkel {

class CharacterSystem;

class ObjectTrigger : public Component {
  MORKEL_COMPONENT(ObjectTrigger, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  // The distance test of the user (UpdateFunction), every frame.
  void Update() override;
  // Every physics step ends the look: ShowInfo holds only while "GetInfo" keeps arriving.
  void FixedUpdate() override;
  // While ShowInfo: ActiveText centred in a 200 x 60 rectangle whose corner is at the screen point of
  // the object's position + Offset (nothing when that point is behind the camera).
  void OnGUI() override;

  // In this order: nothing while the user stays; the user gone (characterTemp and ShowInfo cleared);
  // the look (ShowInfo := true); the use, on the server (characterTemp := the character).
  virtual void OnStay() {}
  virtual void OnExit();
  virtual void GetInfo() { ShowInfo = true; }
  virtual void Pickup(CharacterSystem* character);

  // OnExit when the user is farther than DistanceLimit from the object (measured to the user's position
  // + Offset), else OnStay; nothing without a user.
  void UpdateFunction();

  std::string ActiveText = "Interactive";
  bool ShowInfo = false;
  float DistanceLimit = 2;
  Vec3 Offset{0, 0, 0};
  Ref<CharacterSystem> characterTemp;

 private:
  // The "Pickup" and "GetInfo" messages.
  void ReceivePickup(Component* character);
  void ReceiveGetInfo() { GetInfo(); }
};

}  // namespace morkel
