// use_amounts.cpp: the amounts of food, drink and healing the catalogue's items give.
#include "game/items/use_amounts.h"

#include "game/items/apply_food.h"
#include "game/items/fps_item_using.h"
#include "game/items/item_manager.h"

#include <algorithm>

namespace morkel {

namespace {
// Walks the catalogue for items whose first-person view uses up an ApplyFood effect and keeps, for
// each non-zero amount, the shortest wait among the items that give it. The wait is the view's
// FireRate raised to at least this constant, so a rate of zero still leaves a positive interval.
constexpr double kLeastUseInterval = 0.05;

void Add(std::map<uint8_t, double>& amounts, uint8_t amount, double interval) {
  if (amount == 0) return;
  auto [it, added] = amounts.emplace(amount, interval);
  // Items giving the same amount share one entry: 25 at 2 s and 25 at 0.5 s leave 25 at 0.5 s, so
  // the faster item is not held back.
  if (!added) it->second = std::min(it->second, interval);
}
}  // namespace

UseAmounts CatalogueUseAmounts(const ItemManager& catalogue) {
  UseAmounts amounts;
  for (size_t index = 0; index < catalogue.ItemsList.size(); ++index) {
    auto* view = dynamic_cast<FPSItemUsing*>(catalogue.GetFPSitem(static_cast<int>(index)));
    GameObject* effect = view ? view->Item.Get() : nullptr;
    const ApplyFood* food = effect ? effect->GetComponent<ApplyFood>() : nullptr;
    if (!food) continue;
    double interval = std::max(static_cast<double>(view->FireRate), kLeastUseInterval);
    Add(amounts.eat, food->FoodPlus, interval);
    Add(amounts.drink, food->DrinkPlus, interval);
    Add(amounts.heal, food->HealthPlus, interval);
  }
  return amounts;
}

}  // namespace morkel
