// use_amounts.h: what the catalogue's food, drink and medicine can give. A client's eat, drink or heal
// command carries only an amount, so the server honours one only if some item gives that amount, and
// no more often than that item can be used.
#pragma once

#include <cstdint>
#include <map>

namespace morkel {

class ItemManager;

struct UseAmounts {
  // Amount -> least seconds between two uses of an item that gives it (the fastest such item).
  std::map<uint8_t, double> eat, drink, heal;
};

// Every catalogue item whose first-person view is used up in the hands (FPSItemUsing) and whose
// effect feeds, waters or heals (ApplyFood) adds its non-zero amounts.
UseAmounts CatalogueUseAmounts(const ItemManager& catalogue);

}  // namespace morkel
