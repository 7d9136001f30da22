// npc_dialog_manager.h: opens a stock's inventory on the HUD's "InventoryStock" panel, beside the
// player's own grid; placed in a level only where that panel should be open from the start.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class GUIIStockItemLoader;
class GUIPlayerItemLoader;
class ItemStocker;
class PlayerHUDCanvas;

class NPCDialogManager : public Component {
  MORKEL_COMPONENT(NPCDialogManager, Component)
 public:
  static constexpr const char* kStockPanel = "InventoryStock";

  // Fields "PlayerItemLoader", "SecondItemLoader".
  void VisitFields(FieldVisitor& v) override;
  // Finds the HUD and, when there is one, opens kStockPanel.
  void Start() override;
  // The stock's inventory in the second grid as a "Stock", and kStockPanel open.
  void OpenStock(ItemStocker* stock);
  void CloseStock();

  Ref<GUIPlayerItemLoader> PlayerItemLoader;
  Ref<GUIIStockItemLoader> SecondItemLoader;
  Ref<PlayerHUDCanvas> HUD;
};

}  // namespace morkel
