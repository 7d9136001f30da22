// character_living.h: a player character's hunger and thirst. Both fall slowly on the server; at zero
// they hurt the character every second until it eats or drinks. The values reach the owner's machine
// only (its HUD shows them, its save store records them; nobody else sees them, so other players'
// machines are not sent their changes); food, drink and medicine raise them, and
// health, through server commands. A command is the owner's word, so the server honours an amount only
// if some catalogue item gives it, no faster than that item can be used (0 always passes: an apple
// sends drink 0; the host's own character is the server's own word), and never heals the dead; a refusal changes nothing and logs
// "<command> refused on '<name>': <reason>" at most once a second.
//
// Wire: state with dirty bits 0-1: Hungry (packed), Water (packed), both owner only.
//   CmdEatUpdate(num byte)   CmdDrinkUpdate(num byte)   CmdHealthUpdate(num byte)
#pragma once

#include "game/core/command_budget.h"
#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <cstdint>

namespace morkel {

class CharacterSystem;

class CharacterLiving : public NetworkBehaviour {
  MORKEL_COMPONENT(CharacterLiving, NetworkBehaviour)
  MORKEL_NETWORKED(CharacterLiving)
 public:
  void VisitFields(FieldVisitor& v) override;

  // ---- on the owner's machine ----
  void Eating(uint8_t num) { CallCommand(&CharacterLiving::CmdEatUpdate, num); }
  void Drinking(uint8_t num) { CallCommand(&CharacterLiving::CmdDrinkUpdate, num); }
  // Nothing without a character.
  void Healing(uint8_t num);
  // Receiver of "Respawn": both levels back to their maxima.
  void Respawn();

  // ---- server commands: additions held at 255, then capped to the maxima by the frame's cap ----
  void CmdEatUpdate(uint8_t num);
  void CmdDrinkUpdate(uint8_t num);
  void CmdHealthUpdate(uint8_t num);

  // ---- timers (server only; nothing elsewhere) ----
  // Starvation damage, credited to the character itself: 2 when parched, then 1 when starving.
  void stomachUpdate();
  void hungryUpdate();     // Hungry - 1, stopping at 0
  void thirstilyUpdate();  // Water - 1, stopping at 0

  void SetHungry(uint8_t value) { SetSyncVar(&CharacterLiving::Hungry, value); }
  void SetWater(uint8_t value) { SetSyncVar(&CharacterLiving::Water, value); }

  void Start() override;   // finds the character, starts the timers
  void Update() override;  // caps both levels at their maxima

  static constexpr double kFirstTick = 1;
  static constexpr double kStomachPeriod = 1;
  static constexpr double kHungryPeriod = 15;
  static constexpr double kThirstPeriod = 10;
  static constexpr uint8_t kThirstDamage = 2;
  static constexpr uint8_t kHungerDamage = 1;

  uint8_t Hungry = 100;
  uint8_t HungryMax = 100;
  uint8_t Water = 100;
  uint8_t WaterMax = 100;
  // The character on the same object, found at start; its health is read and changed.
  Ref<CharacterSystem> character;

  // Uses arriving together after a stall still pass, up to this many.
  static constexpr double kUseBurst = 2;

 private:
  enum class Use { Eat, Drink, Heal };
  // Whether the server takes an amount of that kind now; logs the refusal.
  bool Honour(Use use, uint8_t num, const char* command);
  Transient<CommandBudget> eatBudget_, drinkBudget_, healBudget_;
  Transient<double> nextRefusalLogAt_;
};

}  // namespace morkel
