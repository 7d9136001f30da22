// drop_stock_area.cpp: drops on a whole grid and the trade they lead to.
#include "game/ui/drop_stock_area.h"

#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/items/item_data.h"
#include "game/ui/drop_targets.h"
#include "game/ui/gui_item_collector.h"
#include "game/ui/gui_item_loader.h"
#include "game/ui/player_hud_canvas.h"
#include "game/ui/tooltip_trade.h"

#include <algorithm>

namespace morkel {

// Turns a drop on a grid into a trade in two stages. OnDrop remembers the dropped cell and the
// grid's inventory in itemDrop and inventory, then hands the slot to the TooltipTrade prompt.
// Trade later works from those two fields with the chosen number, so OnDrop must have run first.
MORKEL_REGISTER_COMPONENT(DropStockArea);

void DropStockArea::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("loader", loader);
  v.Field("Type", Type);
  v.Field("IsMine", IsMine);
  v.Field("Currency", Currency);
}

void DropStockArea::Start() {
  if (!loader) loader = GetComponent<GUIItemLoader>();
}

void DropStockArea::OnDrop(PointerEventData& eventData) {
  if (DraggingShortcut()) return;
  itemDrop = DraggedCell(eventData);
  GUIItemCollector* dropped = itemDrop.Get();
  if (!loader || !dropped) return;
  inventory = loader->currentInventory;
  ItemCollector* slot = dropped->Slot();
  TooltipTrade* prompt = TooltipTrade::Instance();
  // A drop within the same inventory opens no prompt; rearranging slots is left to the cells.
  if (slot && inventory.Get() != dropped->currentInventory.Get() && prompt) prompt->StartTrade(slot, this);
}

void DropStockArea::Trade(int32_t number) {
  GUIItemCollector* dropped = itemDrop.Get();
  ItemCollector* slot = dropped ? dropped->Slot() : nullptr;
  CharacterInventory* target = inventory.Get();
  CharacterInventory* source = dropped ? dropped->currentInventory.Get() : nullptr;
  CharacterInventory* local = PlayerHUDCanvas::LocalInventory();
  // Everything is looked up again, because the cell, its slot or the inventories may have changed
  // while the prompt was open.
  if (!loader || !slot || !target || !source || target == source || !local) return;
  // With 12 units in the slot, 0 becomes 1 and 50 becomes 12.
  const int32_t count = std::min(std::max(number, 1), slot->Num);
  CharacterSystem* sourceOwner = source->character.Get();
  if (sourceOwner && sourceOwner->IsMine && Type == "Stock") {
    LogInfo("Move to Stock " + target->GetGameObject().Name());
    // The units leave the player's slot only after the add to the box reports success; the other
    // order could lose them.
    if (source == local && local->PeerTrade.Get() == target && local->AddItemByCollectorSync(slot, count, -1))
      local->RemoveItemByCollector(slot, count);
  } else if (dropped->Type == "Stock" && target == local && local->PeerTrade.Get() == source) {
    // Room is tested before the box is asked, so a full inventory leaves the box untouched.
    if (target->AddItemTest(slot, count)) local->RemoveItemByCollectorSync(slot, count);
    else LogInfo("Inventory is full");
  }
}

}  // namespace morkel
