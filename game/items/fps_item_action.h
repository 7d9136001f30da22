// fps_item_action.h: what the throwing and the using views share: their trigger, the test that the
// consumed item is there, the action and the unit it takes from the inventory.
#pragma once

#include "game/items/fps_item_equipment.h"

namespace morkel {

class FPSItemAction : public FPSItemEquipment {
  MORKEL_COMPONENT(FPSItemAction, FPSItemEquipment)
 public:
  void VisitFields(FieldVisitor& v) override;
  // Finds the holder, its control and the view's audio source.
  void Start() override;

  // The primary action, under the weapon trigger's rate and hold rules.
  void Trigger() override;
  // Gives up when the consumed item is counted and the inventory holds none of it; otherwise runs the
  // action (at once: no animator raises the clip's event) and tells the holder's animation.
  virtual void Use();

  bool HoldFire = false;
  Ref<GameObject> Item;  // the thrown or spawned object's template
  float FireRate = 0.1f;
  int32_t UsingType = 0;
  Ref<ItemData> ItemUsed;  // consumed per action; none consumes nothing
  bool InfinityAmmo = false;
  bool OnAnimationEvent = false;
  Ref<CharacterSystem> character;
  Ref<FPSController> fpsController;
  double timeTemp = 0;
  Ref<AudioSource> audioSource;

 protected:
  // Whether the action consumes a unit: ItemUsed set, no InfinityAmmo and the holder has an inventory.
  bool CountsItem() const;
  // Takes one unit of ItemUsed when the action consumes one.
  void ConsumeOne();
};

}  // namespace morkel
