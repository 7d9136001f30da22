// drop_targets.cpp: drops on inventory cells and on the shortcut bar, and the shortcut keys.
#include "game/ui/drop_targets.h"

#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/ui/drag_item.h"
#include "game/ui/gui_item_collector.h"
#include "game/ui/player_hud_canvas.h"
#include "runtime/ui/canvas.h"

namespace morkel {

// Decides what a drop does, from the kind of drag and the widget under it. DropSwapItem and
// DropShortcut ignore shortcut drags while DropSwapShortcut ignores all others, so the last two
// can share a slot and only one acts on a given drop. The binding itself lives in ItemCollector's
// Shortcut; DropShortcut's LateUpdate copies it into the bar's cell every frame. Changes therefore
// go to the local inventory, and the bar follows.
MORKEL_REGISTER_COMPONENT(DropSwapItem);
MORKEL_REGISTER_COMPONENT(DropShortcut);
MORKEL_REGISTER_COMPONENT(DropSwapShortcut);

GUIItemCollector* DraggedCell(const PointerEventData& eventData) {
  GameObject* dragged = eventData.pointerDrag.Get();
  if (!dragged) return nullptr;
  if (DragItem* drag = dragged->GetComponent<DragItem>(); drag && drag->GUIItem) return drag->GUIItem.Get();
  return dragged->GetComponent<GUIItemCollector>();
}

// Reads the Type that OnBeginDrag wrote on the shared icon. It is not reset when a drag ends, so
// the answer has meaning only during a drag or its drop.
bool DraggingShortcut() {
  PlayerHUDCanvas* hud = Morkel::Hud();
  GameObject* icon = hud && hud->ImageDrag ? &hud->ImageDrag->GetGameObject() : nullptr;
  DragIconHanddle* handle = icon ? icon->GetComponent<DragIconHanddle>() : nullptr;
  return handle && handle->Type == DragIconHanddle::kShortcut;
}

// ---------------- inventory cells ----------------

void DropSwapItem::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("GUIItem", GUIItem);
}

void DropSwapItem::Start() {
  if (!GUIItem) GUIItem = GetComponent<GUIItemCollector>();
}

void DropSwapItem::OnDrop(PointerEventData& eventData) {
  if (DraggingShortcut()) return;
  GUIItemCollector* target = GUIItem.Get();
  GUIItemCollector* source = DraggedCell(eventData);
  ItemCollector* targetSlot = target ? target->Slot() : nullptr;
  ItemCollector* sourceSlot = source ? source->Slot() : nullptr;
  CharacterInventory* targetInventory = target ? target->currentInventory.Get() : nullptr;
  CharacterInventory* sourceInventory = source ? source->currentInventory.Get() : nullptr;
  // A cell dropped on itself ends here, as both sides give the same slot.
  if (!targetSlot || !targetInventory || !sourceSlot || targetSlot == sourceSlot) return;
  if ((target->Type != "Stock" && target->Type != "Inventory") || source->Type == "Shop") return;
  CharacterInventory* local = PlayerHUDCanvas::LocalInventory();
  if (!local) return;
  CharacterSystem* owner = targetInventory->character.Get();
  // True when the target cell belongs to the local player's character; it decides below which side
  // is the box.
  const bool mine = owner && owner->IsMine;
  if (sourceInventory == targetInventory) {
    // The player's own slots swap here; a box's order is the server's, and writing a box slot grants
    // what it held, so a box keeps its order.
    if (mine) targetInventory->SwarpCollector(targetSlot, sourceSlot);
    return;
  }
  // Across the box and the player: only the box's slot is written on the server, which grants back
  // what it held; the player's own units leave its slot.
  ItemCollector* own = mine ? targetSlot : sourceSlot;
  // Dragging from the box onto the player's cell makes the source the box slot; dragging the other
  // way makes it the target.
  ItemCollector* boxSlot = mine ? sourceSlot : targetSlot;
  CharacterInventory* box = mine ? sourceInventory : targetInventory;
  // One side must be the box the player is trading with and the other the local inventory, so a
  // cell left from a closed box or another character does nothing.
  if (local->PeerTrade.Get() != box || (mine ? targetInventory : sourceInventory) != local) return;
  // The whole stack goes, and it is removed only once PutCollectorSync has accepted it, so a
  // refused write costs the player nothing.
  if (local->PutCollectorSync(own, box->PositionOf(boxSlot))) local->RemoveItemByCollector(own, own->Num);
}

// ---------------- the shortcut bar ----------------

void DropShortcut::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("ShortcutIndex", ShortcutIndex);
  v.Field("Key", KeyName);
  v.Field("guiItem", guiItem);
}

void DropShortcut::Start() {
  if (!guiItem) guiItem = GetComponent<GUIItemCollector>();
  if (!KeyName.empty()) {
    // An unknown name leaves Key at None, so Update returns early and the slot works by drag and
    // drop alone.
    if (std::optional<KeyCode> key = KeyCodeFromName(KeyName)) Key = *key;
    else LogWarning("Shortcut slot '" + Name() + "': unknown key '" + KeyName + "'");
  }
}

void DropShortcut::Update() {
  if (Key == KeyCode::None) return;
  Runtime& runtime = Runtime::Current();
  // The focus test keeps a digit typed into a text field from also using an item.
  if (runtime.GetInput().GetKeyDown(Key) && !TextFieldHasFocus(runtime)) UseItem();
}

void DropShortcut::LateUpdate() {
  GUIItemCollector* cell = guiItem.Get();
  if (!cell) return;
  CharacterInventory* local = PlayerHUDCanvas::LocalInventory();
  cell->currentInventory = local;
  // A null slot empties the cell, so a binding removed elsewhere disappears from the bar in the
  // same frame.
  cell->SetItemCollector(local ? local->GetItemCollectorByShortCutIndex(ShortcutIndex) : nullptr);
}

void DropShortcut::UseItem() {
  CharacterInventory* local = PlayerHUDCanvas::LocalInventory();
  ItemCollector* slot = local ? local->GetItemCollectorByShortCutIndex(ShortcutIndex) : nullptr;
  if (slot) local->EquipItemByCollector(slot);
}

void DropShortcut::OnDrop(PointerEventData& eventData) {
  if (DraggingShortcut()) return;
  GUIItemCollector* dropped = DraggedCell(eventData);
  ItemCollector* slot = dropped ? dropped->Slot() : nullptr;
  CharacterInventory* local = PlayerHUDCanvas::LocalInventory();
  GUIItemCollector* cell = guiItem.Get();
  // Only the player's own slots can be bound; a box or shop cell has another inventory and is
  // refused.
  if (!slot || !local || !cell || dropped->currentInventory.Get() != local) return;
  // Must come before the assignment below, while the dropped slot still has its old shortcut to
  // give. With A on 2 dropped on key 0 held by B, B gets 2 and A gets 0.
  local->SwarpShortcut(slot, local->GetItemCollectorByShortCutIndex(ShortcutIndex));
  slot->Shortcut = ShortcutIndex;
  cell->currentInventory = local;
  // Shows the new slot at once; LateUpdate would otherwise do it later in the frame.
  cell->SetItemCollector(slot);
}

void DropSwapShortcut::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("guiItem", guiItem);
}

void DropSwapShortcut::Start() {
  if (!guiItem) guiItem = GetComponent<GUIItemCollector>();
}

void DropSwapShortcut::OnDrop(PointerEventData& eventData) {
  if (!DraggingShortcut()) return;
  GameObject* dragged = eventData.pointerDrag.Get();
  GUIItemCollector* other = dragged ? dragged->GetComponent<GUIItemCollector>() : nullptr;
  GUIItemCollector* own = guiItem.Get();
  CharacterInventory* local = PlayerHUDCanvas::LocalInventory();
  if (!local || !own || !other || other == own) return;
  ItemCollector* mine = own->Slot();
  ItemCollector* theirs = other->Slot();
  if (!mine && !theirs) return;
  // An empty slot takes the other's shortcut: the dragged item moves to this key.
  const DropShortcut* here = GetComponent<DropShortcut>();
  const DropShortcut* there = dragged->GetComponent<DropShortcut>();
  // With the item of key 3 dropped on empty key 1, its Shortcut goes from 3 to 1, and key 3 is
  // found empty at its next LateUpdate.
  if (!mine && here && theirs) theirs->Shortcut = here->ShortcutIndex;
  else if (!theirs && there && mine) mine->Shortcut = there->ShortcutIndex;
  else {
    // Reached when both keys hold an item, or when the DropShortcut that would give the new index
    // is absent.
    local->SwarpShortcut(mine, theirs);
    return;
  }
  // The two direct writes above go through no inventory method, so the update count is raised by
  // hand for them.
  local->SetUpdateCount(local->UpdateCount + 1);
}

}  // namespace morkel
