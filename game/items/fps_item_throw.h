// fps_item_throw.h: the first-person view of a throwable (a grenade): the primary input throws hard,
// the secondary one lobs. The server spawns the thrown object, gives it the thrower's network ID and
// team and pushes it (CharacterSystem::CmdRequestThrowObject); one unit leaves the inventory per throw.
#pragma once

#include "game/items/fps_item_action.h"

namespace morkel {

class FPSItemThrow : public FPSItemAction {
  MORKEL_COMPONENT(FPSItemThrow, FPSItemAction)
 public:
  void VisitFields(FieldVisitor& v) override;
  GameObject* ThrownObject() const override { return Item.Get(); }

  // throwType 0, then the shared trigger.
  void Trigger() override;
  // The same rules with OnFire2 and throwType 1.
  void Trigger2() override;
  // Asks the server to throw Item along the camera ray with Force1 (primary) or Force2 (secondary),
  // plays SoundThrow, and takes one unit of ItemUsed.
  void OnAction() override;

  float Force1 = 15;
  float Force2 = 5;
  std::string SoundThrow;
  int32_t throwType = 0;  // 0 primary throw, 1 secondary throw
};

}  // namespace morkel
