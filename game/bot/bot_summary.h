// bot_summary.h: what a bot's run achieved, as the text printed when the program ends.
#pragma once

#include "runtime/math/math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace morkel {

// A number of units of one item, named as players see it.
struct ItemCount {
  std::string id;    // the catalogue ID; items are told apart by it
  std::string name;  // the item's name, shown
  int32_t count = 0;

  bool operator==(const ItemCount&) const = default;
};

struct BotSummary {
  bool hadCharacter = false;  // the rest is meaningful only when a playing character ever existed
  double secondsPlayed = 0;   // game time since the character first existed
  Vec3 position{0, 0, 0};
  double distanceWalked = 0;  // metres over the ground, teleports left out
  double distanceDriven = 0;  // likewise, while seated in a vehicle
  int health = 0, healthMax = 0;
  bool hasNeeds = false;      // food and water are known
  int food = 0, foodMax = 0;
  int water = 0, waterMax = 0;
  std::vector<ItemCount> itemsPickedUp;
  int roundsFired = 0;          // by the weapons held in the hands
  std::vector<ItemCount> eaten; // units eaten or drunk, in the order first eaten
  std::vector<ItemCount> crafted;  // results of the crafts that completed, in the order first made
  std::vector<ItemCount> put;      // units put into boxes and cookers
  std::vector<ItemCount> cooked;   // units a cooker the bot had open made
  std::vector<ItemCount> kills; // characters of no player whose killing hit was the bot's, by name
};

// Adds `item`'s units to the entry of its ID in `items`, or appends it.
void AddItemCount(std::vector<ItemCount>& items, const ItemCount& item);

// The units of each item `now` holds beyond what `before` held, in `now`'s order (several entries
// of one ID are summed first); items with no gain are left out.
std::vector<ItemCount> ItemsGained(const std::vector<ItemCount>& before, const std::vector<ItemCount>& now);

// Several lines, each ending in a line break:
//   bot summary:
//     time played: 20.4 s
//     position: (1.2, 0.0, -3.4)
//     distance walked: 14.8 m
//     distance driven: 102.3 m   (only after a ride in a vehicle)
//     health: 100/100
//     food: 98/100          ("food: unknown" and "water: unknown" without survival needs)
//     water: 97/100
//     items picked up: Apple x 2, Axe x 1   ("none" when nothing was gained)
//     rounds fired: 3
//     eaten: Apple x 1                       ("none" when nothing was eaten)
//     crafted: Wooden Wall x 1               (likewise "none" for these three)
//     put: Raw Meat x 1
//     cooked: Steak x 1
//     kills: Zombie x 1                      ("none" when nothing was killed)
// or "bot summary:" and "  no character" when none ever existed.
std::string FormatBotSummary(const BotSummary& summary);

}  // namespace morkel
