// gui_item_loader.cpp: building the inventory grids.
#include "game/ui/gui_item_loader.h"

#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/network/player_manager.h"
#include "game/ui/drop_stock_area.h"
#include "game/ui/gui_item_collector.h"

#include <vector>

namespace morkel {

// Turns an inventory's slots into rows of cells. The player's grid looks up its inventory every
// frame, while the stock grid keeps the one it was opened with; both then compare the change count
// and the inventory last built from, and rebuild all cells when either differs. Cells point into
// the inventory's own slot list.
MORKEL_REGISTER_COMPONENT(GUIItemLoader);
MORKEL_REGISTER_COMPONENT(GUIPlayerItemLoader);
MORKEL_REGISTER_COMPONENT(GUIIStockItemLoader);

void GUIItemLoader::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Canvas", Canvas);
  v.Field("Item", Item);
  v.Field("Size", Size);
  v.Field("Spacing", Spacing);
  v.Field("Type", Type);
}

void GUIItemLoader::UpdateFunction() {
  CharacterInventory* inventory = currentInventory.Get();
  if (!inventory) return;
  // The count alone is not enough, since two inventories can have the same UpdateCount.
  if (inventory->UpdateCount == updateTmp && builtFrom_.Get() == inventory) return;
  UpdateGUIInventory();
  updateTmp = inventory->UpdateCount;
}

void GUIItemLoader::UpdateGUIInventory() {
  CharacterInventory* inventory = currentInventory.Get();
  if (!inventory) return;
  Clear();
  // This must follow Clear, which resets builtFrom_.
  builtFrom_ = inventory;
  // The loop runs by reference because each cell keeps the slot's address; a copy would leave it
  // dangling.
  for (ItemCollector& slot : inventory->Items)
    if (slot.Num >= 1 && slot.Item && slot.Index >= 0) AddItemToRaw(&slot);
}

void GUIItemLoader::Clear() {
  numRaw = 0;
  numItem = 0;
  builtFrom_ = nullptr;
  if (!Canvas) return;
  Canvas->SetHeight(0);
  // Destruction waits for the end of the frame: the old cells are hidden now so that they neither
  // draw nor take the pointer in between.
  std::vector<GameObject*> old;
  for (const auto& child : Canvas->GetGameObject().Children()) old.push_back(child.get());
  for (GameObject* child : old) {
    child->SetActive(false);
    Runtime::Current().Destroy(child);
  }
}

void GUIItemLoader::AddItemToRaw(ItemCollector* item) {
  if (!Canvas || !Item || !item) return;
  GameObject& cell = Runtime::Current().Instantiate(*Item, &Canvas->GetGameObject());
  if (GUIItemCollector* view = cell.GetComponent<GUIItemCollector>()) {
    view->currentInventory = currentInventory;
    view->Type = Type;
    // This comes last because it draws at once, and the cell finds its slot only through
    // currentInventory.
    view->SetItemCollector(item);
  }
  Vec2 size{0, 0};
  if (RectTransform* rect = cell.GetComponent<RectTransform>()) {
    size = rect->Size();
    // With cells 50 by 50 and a Spacing of 3, column 2 of row 1 lands at x = 3 + 53 * 2 = 109 and
    // y = -(3 + 53) = -56.
    rect->SetAnchoredPosition({Spacing + (size.x + Spacing) * static_cast<float>(numItem),
                               -(Spacing + (size.y + Spacing) * static_cast<float>(numRaw))});
  }
  cell.GetTransform().SetLocalScale(Item->GetTransform().LocalScale());
  // With a Size of 5, the fifth cell sends the next one to column 0 of a new row.
  if (++numItem >= Size) {
    ++numRaw;
    numItem = 0;
  }
  Canvas->SetHeight((size.y + Spacing) * static_cast<float>(numRaw + 1));
}

namespace {

CharacterInventory* LocalInventory() {
  PlayerManager* players = Morkel::playerManager();
  CharacterSystem* character = players ? players->PlayingCharacter.Get() : nullptr;
  return character ? character->inventory.Get() : nullptr;
}

}  // namespace

void GUIPlayerItemLoader::Start() { dropArea = GetComponent<DropStockArea>(); }

void GUIPlayerItemLoader::Update() {
  currentInventory = LocalInventory();
  UpdateFunction();
}

void GUIIStockItemLoader::Start() { dropArea = GetComponent<DropStockArea>(); }

void GUIIStockItemLoader::Update() { UpdateFunction(); }

void GUIIStockItemLoader::OpenInventory(CharacterInventory* inventory, const std::string& type) {
  currentInventory = inventory;
  Type = type;
  // The lookup covers a call made before Start has filled dropArea. Type is set before the rebuild
  // because the cells copy it.
  if (DropStockArea* area = dropArea ? dropArea.Get() : GetComponent<DropStockArea>()) area->Type = type;
  if (!inventory) {
    // A rebuild without an inventory returns early and would leave the old cells standing.
    Clear();
    return;
  }
  UpdateGUIInventory();
  // Storing the count spares the next Update a second rebuild.
  updateTmp = inventory->UpdateCount;
}

}  // namespace morkel
