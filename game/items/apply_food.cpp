// apply_food.cpp: eating, drinking and healing from a used item.
#include "game/items/apply_food.h"

#include "game/character/character_living.h"
#include "game/character/character_system.h"
#include "game/character/fps_controller.h"
#include "game/items/view_holder.h"

namespace morkel {

// Applies its three amounts once, in Start, to the character found as this object's holder, and
// then removes the object.
MORKEL_REGISTER_COMPONENT(ApplyFood);

void ApplyFood::VisitFields(FieldVisitor& v) {
  v.Field("FoodPlus", FoodPlus);
  v.Field("DrinkPlus", DrinkPlus);
  v.Field("HealthPlus", HealthPlus);
}

void ApplyFood::Start() {
  character = FindHolderCharacter(*this, false);
  if (CharacterSystem* holder = character.Get())
    if (CharacterLiving* living = holder->GetComponent<CharacterLiving>()) {
      living->Eating(FoodPlus);
      living->Drinking(DrinkPlus);
      living->Healing(HealthPlus);
    }
  // Outside the checks on purpose of lifetime: without a holder or a CharacterLiving nothing is
  // applied, yet the object still goes.
  Destroy(&GetGameObject());
}

}  // namespace morkel
