// fps_item_using.h: the first-person view of an item used up in the hands (food, drink, medicine,
// fuel): each use spawns its effect object under the holder, which acts once (ApplyFood,
// FuelApplying), and takes one unit from the inventory. There is no secondary action.
#pragma once

#include "game/items/fps_item_action.h"

namespace morkel {

class FPSItemUsing : public FPSItemAction {
  MORKEL_COMPONENT(FPSItemUsing, FPSItemAction)
 public:
  void VisitFields(FieldVisitor& v) override;

  // Logs "Use item", then as the shared use.
  void Use() override;
  // Instantiates Item at the view, under the holder, plays SoundUse, and takes one unit of ItemUsed.
  void OnAction() override;

  std::string SoundUse;
};

}  // namespace morkel
