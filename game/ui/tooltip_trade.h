// tooltip_trade.h: the amount prompt: a cell dropped on another inventory's grid asks how many units to
// move, the number field starting at the slot's whole count.
#pragma once

#include "game/ui/tooltips.h"
#include "runtime/ui/widgets.h"

#include <cstdint>

namespace morkel {

class DropStockArea;

class TooltipTrade : public TooltipInstance {
  MORKEL_COMPONENT(TooltipTrade, TooltipInstance)
 public:
  static TooltipTrade* Instance();
  // Field "Number".
  void VisitFields(FieldVisitor& v) override;
  // The number field shows the slot's count and the prompt waits (trading) for Ok or Cancel, in the
  // middle of the screen.
  void StartTrade(ItemCollector* item, DropStockArea* area);
  // Ends the wait: logs "Trade <item name> to <number>", the area trades `number` units, the prompt
  // hides.
  void Ok();
  // Hides the prompt without a trade.
  void Cancel();
  // number := the field's text as an integer (0 when it does not read as one).
  void UpdateNumber();
  // Mouse locked (a menu closed, the player walked off): the wait ends without a trade.
  void LateUpdate() override;

  Ref<InputField> Number;
  bool trading = false;
  int32_t number = 0;

 private:
  Ref<DropStockArea> area_;
};

}  // namespace morkel
