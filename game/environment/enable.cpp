// enable.cpp: the two HUD objects step aside while this object is shown.
#include "game/environment/enable.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(enable);

void enable::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("EquipBaixo", EquipBaixo);
  v.Field("PlayerHUD", PlayerHUD);
}

void enable::OnEnable() { Show(false); }

void enable::OnDisable() { Show(true); }

void enable::Show(bool shown) {
  for (const Ref<GameObject>* part : {&EquipBaixo, &PlayerHUD})
    if (GameObject* object = part->Get()) object->SetActive(shown);
}

}  // namespace morkel
