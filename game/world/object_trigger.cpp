// object_trigger.cpp: the trigger's look text, its user and the distance test.
#include "game/world/object_trigger.h"

#include "game/character/character_system.h"
#include "runtime/render/camera.h"
#include "runtime/ui/gui.h"

namespace morkel {

// Two messages drive the trigger and the steps wear their effect off again. "GetInfo" raises
// ShowInfo, the next physics step drops it, and OnGUI draws only while it is up; "Pickup" sets
// characterTemp, which the per-frame distance test keeps or clears through OnExit.
MORKEL_REGISTER_COMPONENT(ObjectTrigger, Receive("Pickup", &ObjectTrigger::ReceivePickup),
                          Receive("GetInfo", &ObjectTrigger::ReceiveGetInfo));

void ObjectTrigger::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("ActiveText", ActiveText);
  v.Field("DistanceLimit", DistanceLimit);
  v.Field("Offset", Offset);
}

void ObjectTrigger::Update() { UpdateFunction(); }

void ObjectTrigger::FixedUpdate() { ShowInfo = false; }

void ObjectTrigger::OnGUI() {
  if (!ShowInfo) return;
  Camera* camera = Camera::Main();
  if (!camera) return;
  Vec3 screen = camera->WorldToScreenPoint(GetTransform().Position() + Offset);
  if (screen.z <= 0) return;
  // A copy, so that the alignment set below does not change the skin's shared label style.
  GUIStyle centred = GUI::Skin().label;
  centred.alignment = TextAnchor::MiddleCenter;
  // Screen points count y from the bottom, the GUI from the top: on a 600 high screen, y 450 is
  // drawn at 150.
  GUI::Label(Rect(screen.x, static_cast<float>(GUI::ScreenHeight()) - screen.y, 200, 60), ActiveText, centred);
}

void ObjectTrigger::OnExit() {
  characterTemp = nullptr;
  ShowInfo = false;
}

void ObjectTrigger::Pickup(CharacterSystem* character) { characterTemp = character; }

void ObjectTrigger::UpdateFunction() {
  CharacterSystem* user = characterTemp.Get();
  if (!user) return;
  Vec3 reach = user->GetTransform().Position() + Offset;
  if (glm::distance(GetTransform().Position(), reach) > DistanceLimit) OnExit();
  else OnStay();
}

void ObjectTrigger::ReceivePickup(Component* character) {
  if (!character) {
    LogWarning("Pickup of '" + Name() + "' without a character");
    return;
  }
  // A component of another class reaches Pickup as null, so overrides must expect a null
  // character.
  Pickup(dynamic_cast<CharacterSystem*>(character));
}

}  // namespace morkel
