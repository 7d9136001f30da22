// enable_and_disable.cpp: the touch controls follow the watched screens.
#include "game/environment/enable_and_disable.h"

namespace morkel {

// Polls the six screens every frame and gives the touch controls the opposite of their combined
// state, after finding the controls by name if the reference is empty.
MORKEL_REGISTER_COMPONENT(EnableAndDisable);

void EnableAndDisable::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("B1", B1);
  v.Field("B2", B2);
  v.Field("B3", B3);
  v.Field("B4", B4);
  v.Field("B5", B5);
  v.Field("B6", B6);
  v.Field("Freak", Freak);
}

bool EnableAndDisable::AnyScreenOpen() const {
  for (const Ref<GameObject>* screen : {&B1, &B2, &B3, &B4, &B5, &B6})
    if (GameObject* object = screen->Get(); object && object->ActiveSelf()) return true;
  return false;
}

void EnableAndDisable::Update() {
  if (!Freak) {
    double now = Time::Now();
    // lookedUp_ lets the first search run whatever the clock says; later ones wait for
    // nextLookUp_.
    if (*lookedUp_ && now < *nextLookUp_) return;
    *lookedUp_ = true;
    *nextLookUp_ = now + kLookUpInterval;
    Freak = GetGameObject().GetRuntime()->FindGameObject(kTouchControlsName);
    if (!Freak) return;
  }
  bool show = !AnyScreenOpen();
  // SetActive is called only when the state differs, not every frame.
  if (Freak->ActiveSelf() != show) Freak->SetActive(show);
}

}  // namespace morkel
