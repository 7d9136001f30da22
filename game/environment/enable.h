// enable.h: while its object is shown, two HUD objects (the equipment bar and the player's HUD) are
// hidden; when its object is hidden they show again. Either may be missing.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class enable : public Component {
  MORKEL_COMPONENT(enable, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  Ref<GameObject> EquipBaixo;
  Ref<GameObject> PlayerHUD;

 private:
  void Show(bool shown);
};

}  // namespace morkel
