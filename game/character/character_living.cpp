// character_living.cpp: hunger, thirst, starvation damage and the survival commands.
#include "game/character/character_living.h"

#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/items/item_manager.h"
#include "game/items/use_amounts.h"

#include <algorithm>

namespace morkel {

// Keeps hunger and thirst as two synced levels that repeating timers lower on the server and the
// owner's commands raise. Eating, drinking and healing send an amount; the command asks Honour
// and, if it agrees, adds the amount held at 255, while Update brings the two levels back to their
// maxima. stomachUpdate turns a level of zero into damage on the CharacterSystem that Start looked
// up.
MORKEL_REGISTER_COMPONENT(CharacterLiving, Receive("Respawn", &CharacterLiving::Respawn),
                          Receive("stomachUpdate", &CharacterLiving::stomachUpdate),
                          Receive("hungryUpdate", &CharacterLiving::hungryUpdate),
                          Receive("thirstilyUpdate", &CharacterLiving::thirstilyUpdate));
MORKEL_NET_TABLE(CharacterLiving,
                 NetSync("Hungry", &CharacterLiving::Hungry).OwnerOnly(),
                 NetSync("Water", &CharacterLiving::Water).OwnerOnly(),
                 NetCommand("CmdEatUpdate", &CharacterLiving::CmdEatUpdate, "num"),
                 NetCommand("CmdDrinkUpdate", &CharacterLiving::CmdDrinkUpdate, "num"),
                 NetCommand("CmdHealthUpdate", &CharacterLiving::CmdHealthUpdate, "num"));

namespace {

// The sum is computed as int, so 250 + 20 gives 270 and is held at 255 instead of wrapping round
// to 14.
uint8_t AddHeld(uint8_t value, uint8_t num) { return static_cast<uint8_t>(std::min(255, value + num)); }

}  // namespace

void CharacterLiving::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Hungry", Hungry);
  v.Field("HungryMax", HungryMax);
  v.Field("Water", Water);
  v.Field("WaterMax", WaterMax);
}

void CharacterLiving::Start() {
  Base::Start();
  character = GetComponent<CharacterSystem>();
  // The names must match those registered above. The timers start on every machine and each
  // callback tests for the server itself. From 100, Hungry reaches 0 after about 1 + 99 * 15 =
  // 1486 seconds, and Water after 1 + 99 * 10 = 991, if nothing raises them.
  InvokeRepeating("stomachUpdate", kFirstTick, kStomachPeriod);
  InvokeRepeating("hungryUpdate", kFirstTick, kHungryPeriod);
  InvokeRepeating("thirstilyUpdate", kFirstTick, kThirstPeriod);
}

void CharacterLiving::Update() {
  Base::Update();
  // Written only when above the maximum, so the synced value is not set in every frame. Eating 30
  // at 95 shows 125 until this makes it 100.
  if (Hungry > HungryMax) SetHungry(HungryMax);
  if (Water > WaterMax) SetWater(WaterMax);
}

void CharacterLiving::Healing(uint8_t num) {
  if (character) CallCommand(&CharacterLiving::CmdHealthUpdate, num);
}

void CharacterLiving::Respawn() {
  SetHungry(HungryMax);
  SetWater(WaterMax);
}

// The order matters: the dead are refused even a zero amount or the host's own heal, and only then
// do zero and the host pass without touching the catalogue or a budget.
bool CharacterLiving::Honour(Use use, uint8_t num, const char* command) {
  auto refuse = [&](const char* reason) {
    double now = Time::Now();
    // One log time serves all three commands, so a refused drink can silence a refused meal within
    // the same second.
    if (now >= *nextRefusalLogAt_) {
      *nextRefusalLogAt_ = now + 1;
      LogWarning(std::string(command) + " refused on '" + Name() + "': " + reason);
    }
    return false;
  };
  CharacterSystem* target = character.Get();
  if (use == Use::Heal && target && !target->IsAlive) return refuse("the dead are not healed");
  if (num == 0 || IsLocalPlayer()) return true;  // the host's own character is the server's own word
  ItemManager* catalogue = Morkel::itemManager();
  if (!catalogue) return refuse("no catalogue");
  UseAmounts amounts = CatalogueUseAmounts(*catalogue);
  const std::map<uint8_t, double>& given = use == Use::Eat ? amounts.eat : use == Use::Drink ? amounts.drink : amounts.heal;
  auto item = given.find(num);
  if (item == given.end()) return refuse("no item gives that amount");
  // The budget belongs to the kind of use, not to the item, so foods of different amounts draw on
  // the same one. The map's value is the time one use takes: 2 seconds gives a rate of 0.5 uses
  // per second.
  CommandBudget& budget = use == Use::Eat ? *eatBudget_ : use == Use::Drink ? *drinkBudget_ : *healBudget_;
  if (!budget.Take(Time::Now(), 1.0 / item->second, kUseBurst)) return refuse("faster than the item can be used");
  return true;
}

void CharacterLiving::CmdEatUpdate(uint8_t num) {
  if (Honour(Use::Eat, num, "CmdEatUpdate")) SetHungry(AddHeld(Hungry, num));
}

void CharacterLiving::CmdDrinkUpdate(uint8_t num) {
  if (Honour(Use::Drink, num, "CmdDrinkUpdate")) SetWater(AddHeld(Water, num));
}

void CharacterLiving::CmdHealthUpdate(uint8_t num) {
  CharacterSystem* target = character.Get();
  // The target is tested first, since Honour lets a heal without a character through its check on
  // the dead.
  if (target && Honour(Use::Heal, num, "CmdHealthUpdate")) target->SetHP(AddHeld(target->HP, num));
}

void CharacterLiving::stomachUpdate() {
  if (!IsServer()) return;
  CharacterSystem* target = character.Get();
  if (!target || !target->IsAlive) return;
  // The two are separate hits, so a character with both levels at zero is dealt 2 + 1 = 3 each
  // second.
  if (Water == 0) target->ApplyDamage(kThirstDamage, Vector3::up, target->NetID, 0);
  if (Hungry == 0) target->ApplyDamage(kHungerDamage, Vector3::up, target->NetID, 0);
}

void CharacterLiving::hungryUpdate() {
  // The test for zero also keeps the unsigned byte from wrapping from 0 to 255.
  if (IsServer() && Hungry > 0) SetHungry(static_cast<uint8_t>(Hungry - 1));
}

void CharacterLiving::thirstilyUpdate() {
  if (IsServer() && Water > 0) SetWater(static_cast<uint8_t>(Water - 1));
}

}  // namespace morkel
