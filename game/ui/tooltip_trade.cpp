// tooltip_trade.cpp: the amount prompt of a trade between two grids.
#include "game/ui/tooltip_trade.h"

#include "game/character/mouse_lock.h"
#include "game/items/item_collector.h"
#include "game/items/item_data.h"
#include "game/ui/drop_stock_area.h"
#include "game/ui/gui_item_collector.h"

#include <charconv>
#include <string>

namespace morkel {

// Runs the amount prompt as a small two-state flow: StartTrade stores the item and area and raises
// trading, and Ok or Cancel lowers it and hides the prompt. The text field holds the real amount;
// number is a parsed copy that Ok refreshes before trading.
MORKEL_REGISTER_COMPONENT(TooltipTrade, Receive("Ok", &TooltipTrade::Ok), Receive("Cancel", &TooltipTrade::Cancel),
                          Receive("UpdateNumber", &TooltipTrade::UpdateNumber));

TooltipTrade* TooltipTrade::Instance() { return TooltipsManager::Find<TooltipTrade>(); }

void TooltipTrade::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Number", Number);
}

void TooltipTrade::StartTrade(ItemCollector* item, DropStockArea* area) {
  if (!item || !area) return;
  Item = item;
  area_ = area;
  if (InputField* field = Number.Get()) field->SetText(std::to_string(item->Num));
  number = item->Num;
  trading = true;
  SetShown(true);
}

void TooltipTrade::UpdateNumber() {
  number = 0;
  if (!Number) return;
  const std::string& text = Number->GetText();
  int32_t value = 0;
  // The whole text must parse: "12" gives 12, while "12a", "+5" and 99999999999 give 0. A minus
  // sign is accepted.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc() && end == text.data() + text.size()) number = value;
}

void TooltipTrade::Ok() {
  if (!trading) return;
  // Lowered before the trade, so a repeated Ok returns at the check above.
  trading = false;
  UpdateNumber();
  DropStockArea* area = area_.Get();
  // The dropped slot may have gone meanwhile (the box changed under the prompt): the area checks.
  GUIItemCollector* cell = area ? area->itemDrop.Get() : nullptr;
  if (ItemCollector* slot = cell ? cell->Slot() : nullptr) {
    if (slot->Item) LogInfo("Trade " + slot->Item->ItemName + " to " + std::to_string(number));
    area->Trade(number);
  }
  Item = nullptr;
  HideTooltip();
}

void TooltipTrade::Cancel() {
  trading = false;
  Item = nullptr;
  HideTooltip();
}

void TooltipTrade::LateUpdate() {
  // Replaces the base step, which would hide the prompt but leave trading raised.
  if (trading && MouseLock::MouseLocked()) Cancel();
}

}  // namespace morkel
