// bot_summary.cpp: the bot's end-of-run summary text.
#include "game/bot/bot_summary.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace morkel {

namespace {

// One decimal, '.' whatever the locale, and never "-0.0".
std::string OneDecimal(double value) {
  // Rounding to whole tenths first settles the sign: -0.04 becomes 0 tenths and prints "0.0",
  // while -3.44 becomes -34 and prints "-3.4". The digits come from the absolute value, since /
  // and % on a negative number would put a minus sign into both parts.
  const long long tenths = std::llround(value * 10);
  const long long whole = std::llabs(tenths);
  std::string text = tenths < 0 ? "-" : "";
  return text + std::to_string(whole / 10) + "." + std::to_string(whole % 10);
}

std::string Fraction(int value, int max) { return std::to_string(value) + "/" + std::to_string(max); }

// "Apple x 2, Axe x 1", or "none".
std::string CountsText(const std::vector<ItemCount>& items) {
  if (items.empty()) return "none";
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ", ";
    text += items[i].name + " x " + std::to_string(items[i].count);
  }
  return text;
}

}  // namespace

// Sums both lists by ID, then subtracts. With 3 apples before and entries of 2 and 4 now, the sum
// is 6 and the gain 3. Items that are only in `before` don't appear at all.
std::vector<ItemCount> ItemsGained(const std::vector<ItemCount>& before, const std::vector<ItemCount>& now) {
  std::map<std::string, int64_t> held;
  for (const ItemCount& item : before) held[item.id] += item.count;
  std::vector<ItemCount> gained;
  std::map<std::string, size_t> placeOf;
  for (const ItemCount& item : now) {
    // Keeps an index, not a pointer, because push_back may move the entries. The size is taken
    // before the push, so it is the new entry's place.
    auto [place, fresh] = placeOf.try_emplace(item.id, gained.size());
    if (fresh) gained.push_back({item.id, item.name, 0});
    gained[place->second].count += item.count;
  }
  std::vector<ItemCount> result;
  for (ItemCount& item : gained) {
    // held[] yields 0 for an ID that wasn't there before, so its whole count is gain. The
    // subtraction is done in 64 bits so it can't overflow.
    const int64_t gain = int64_t{item.count} - held[item.id];
    if (gain <= 0) continue;
    item.count = static_cast<int32_t>(gain);
    result.push_back(std::move(item));
  }
  return result;
}

// An existing entry keeps its name and place; a new ID goes to the back, so the list stays in the
// order of first additions.
void AddItemCount(std::vector<ItemCount>& items, const ItemCount& item) {
  for (ItemCount& entry : items)
    if (entry.id == item.id) {
      entry.count += item.count;
      return;
    }
  items.push_back(item);
}

std::string FormatBotSummary(const BotSummary& summary) {
  std::string text = "bot summary:\n";
  // Without a character the other fields mean nothing, so the text ends here.
  if (!summary.hadCharacter) return text + "  no character\n";
  text += "  time played: " + OneDecimal(summary.secondsPlayed) + " s\n";
  text += "  position: (" + OneDecimal(summary.position.x) + ", " + OneDecimal(summary.position.y) + ", " +
          OneDecimal(summary.position.z) + ")\n";
  text += "  distance walked: " + OneDecimal(summary.distanceWalked) + " m\n";
  // Left out when nothing was driven, unlike the lists, which print "none".
  if (summary.distanceDriven > 0) text += "  distance driven: " + OneDecimal(summary.distanceDriven) + " m\n";
  text += "  health: " + Fraction(summary.health, summary.healthMax) + "\n";
  text += "  food: " + (summary.hasNeeds ? Fraction(summary.food, summary.foodMax) : "unknown") + "\n";
  text += "  water: " + (summary.hasNeeds ? Fraction(summary.water, summary.waterMax) : "unknown") + "\n";
  text += "  items picked up: " + CountsText(summary.itemsPickedUp) + "\n";
  text += "  rounds fired: " + std::to_string(summary.roundsFired) + "\n";
  text += "  eaten: " + CountsText(summary.eaten) + "\n";
  text += "  crafted: " + CountsText(summary.crafted) + "\n";
  text += "  put: " + CountsText(summary.put) + "\n";
  text += "  cooked: " + CountsText(summary.cooked) + "\n";
  text += "  kills: " + CountsText(summary.kills) + "\n";
  return text;
}

}  // namespace morkel
