// apply_food.h: the effect object of food, drink and medicine. When it starts it feeds, waters and
// heals the character it was spawned under (each through the character's own server commands), then
// destroys itself.
#pragma once

#include "runtime/core/core.h"

#include <cstdint>

namespace morkel {

class CharacterSystem;

class ApplyFood : public Component {
  MORKEL_COMPONENT(ApplyFood, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  // Eating(FoodPlus), Drinking(DrinkPlus), Healing(HealthPlus) on the holder's CharacterLiving, when
  // it has one; then the object goes.
  void Start() override;

  uint8_t FoodPlus = 10;
  uint8_t DrinkPlus = 10;
  uint8_t HealthPlus = 10;
  Ref<CharacterSystem> character;
};

}  // namespace morkel
