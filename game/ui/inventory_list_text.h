// inventory_list_text.h: a text that lists an inventory's slots, one "<name> x <units>" line each: the
// local player's own inventory, or the one it trades with (an open storage box). It stands in for the
// inventory grids on the HUD's pages.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"

#include <string>

namespace morkel {

class CharacterInventory;

class InventoryListText : public Component {
  MORKEL_COMPONENT(InventoryListText, Component)
 public:
  // Fields "Text", "Peer" (list the trade peer instead of the player's own inventory), "EmptyText".
  void VisitFields(FieldVisitor& v) override;
  void LateUpdate() override;

  // The list's text for `inventory` (EmptyText when it has no slots or is missing).
  std::string ListOf(const CharacterInventory* inventory) const;

  Ref<Text> Label;
  bool Peer = false;
  std::string EmptyText = "Nothing here.";
};

}  // namespace morkel
