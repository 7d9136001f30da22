// npc_dialog_manager.cpp: a stock shown on the HUD's stock panel.
#include "game/ui/npc_dialog_manager.h"

#include "game/core/morkel.h"
#include "game/items/item_stocker.h"
#include "game/ui/gui_item_loader.h"
#include "game/ui/player_hud_canvas.h"

namespace morkel {

// Connects a stock to the HUD: OpenStock hands the stock's inventory to the second grid and then
// opens the panel by name, and CloseStock closes that panel but leaves the grid's inventory as it
// is. Both use the HUD reference that Start stores, so without it OpenStock only fills the grid
// and CloseStock does nothing.
MORKEL_REGISTER_COMPONENT(NPCDialogManager, Receive("OpenStock", &NPCDialogManager::OpenStock),
                          Receive("CloseStock", &NPCDialogManager::CloseStock));

void NPCDialogManager::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("PlayerItemLoader", PlayerItemLoader);
  v.Field("SecondItemLoader", SecondItemLoader);
}

void NPCDialogManager::Start() {
  HUD = Morkel::Hud();
  if (PlayerHUDCanvas* hud = HUD.Get()) hud->OpenPanelByName(kStockPanel);
}

void NPCDialogManager::OpenStock(ItemStocker* stock) {
  if (!stock) return;
  if (GUIIStockItemLoader* grid = SecondItemLoader.Get()) grid->OpenInventory(stock->Inventory(), "Stock");
  if (PlayerHUDCanvas* hud = HUD.Get()) hud->OpenPanelByName(kStockPanel);
}

void NPCDialogManager::CloseStock() {
  if (PlayerHUDCanvas* hud = HUD.Get()) hud->ClosePanelByName(kStockPanel);
}

}  // namespace morkel
