// fps_item_action.cpp: the shared trigger, use and consumption of the throwing and using views.
#include "game/items/fps_item_action.h"

#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/character/fps_controller.h"
#include "game/items/item_data.h"
#include "game/items/view_holder.h"
#include "runtime/audio/audio.h"

namespace morkel {

// Paces the fire input, checks stock and runs an action that derived views supply. Trigger calls
// Use, Use calls the virtual OnAction, and the derived actions end with ConsumeOne, so the unit is
// taken after the effect. Start has to find both the holder and its control first, since Trigger
// does nothing without them.
MORKEL_REGISTER_COMPONENT(FPSItemAction, Receive("OnAction", &FPSItemAction::OnAction));

void FPSItemAction::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("HoldFire", HoldFire);
  v.Field("Item", Item);
  v.Field("FireRate", FireRate);
  v.Field("UsingType", UsingType);
  v.Field("ItemUsed", ItemUsed);
  v.Field("InfinityAmmo", InfinityAmmo);
  v.Field("OnAnimationEvent", OnAnimationEvent);
}

void FPSItemAction::Start() {
  character = FindHolderCharacter(*this, true);
  fpsController = FindHolderController(*this);
  audioSource = GetComponent<AudioSource>();
  timeTemp = Time::Now();
}

void FPSItemAction::Trigger() {
  if (character && fpsController && TriggerDue(HoldFire, OnFire1, timeTemp, FireRate)) Use();
  // Set after the test, which needs the previous call's value to tell a fresh press from a held
  // one.
  OnFire1 = true;
}

void FPSItemAction::Use() {
  // CountsItem has already found the inventory, so the pointer can be dereferenced here.
  if (CountsItem() && !InventoryOf(character.Get())->CheckItem(ItemUsed.Get(), 1)) return;
  OnAction();
  if (CharacterSystem* holder = character.Get()) holder->AttackAnimation(UsingType);
}

bool FPSItemAction::CountsItem() const { return ItemUsed && !InfinityAmmo && InventoryOf(character.Get()); }

void FPSItemAction::ConsumeOne() {
  if (CountsItem()) InventoryOf(character.Get())->RemoveItem(ItemUsed.Get(), 1);
}

}  // namespace morkel
