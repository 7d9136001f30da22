// kitchen.h: a small world for the crafting and cooking tests: a catalogue of seven plain items, the
// crafting manager with two recipes (4 Wood into a Wall in 2 s; 2 Apples and 1 Water into a Juice in
// 1.5 s, with an ingredient entry that names no item), a player manager and a bag, stepped in quarter
// seconds so that frame times add up exactly.
#pragma once

#include "game/character/character_inventory.h"
#include "game/core/morkel.h"
#include "game/items/item_crafter_manager.h"
#include "game/items/item_manager.h"
#include "runtime/core/core.h"

#include <gtest/gtest.h>

#include <string>

namespace morkel::test {

class Kitchen : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.25;

  Kitchen();
  void TearDown() override;

  // The catalogue item named `name` (asserted to exist).
  ItemData* Item(const std::string& name);
  // Units of `name` in the bag (its first slot).
  int32_t Held(const std::string& name, const CharacterInventory* inventory = nullptr);
  void Give(const std::string& name, int32_t num, CharacterInventory* inventory = nullptr);
  // One frame.
  void Frame() { runtime_.Step(kFrame); }
  // Frames until the game time is at least `time`.
  void StepTo(double time);
  bool Logged(const std::string& text) { return runtime_.GetLog().Contains(text); }

  Runtime runtime_;
  RuntimeScope scope_;
  ItemCrafterManager* manager_ = nullptr;
  CharacterInventory* bag_ = nullptr;
};

}  // namespace morkel::test
