// drop_targets.h: where dragged cells land: DropSwapItem on inventory cells (moving or swapping
// slots), DropShortcut on the shortcut bar's slots (binding a slot to the shortcut, and the slot's key
// that uses it), DropSwapShortcut on the same slots (exchanging two shortcuts).
#pragma once

#include "runtime/core/core.h"
#include "runtime/input/input.h"
#include "runtime/ui/ui_events.h"

#include <cstdint>
#include <string>

namespace morkel {

class GUIItemCollector;
struct ItemCollector;

// The dragged widget's cell: its DragItem's cell, else its own GUIItemCollector; nullptr for none.
GUIItemCollector* DraggedCell(const PointerEventData& eventData);
// Whether the drag in progress is of a shortcut slot (the shared icon's Type).
bool DraggingShortcut();

class DropSwapItem : public Component, public IDropHandler {
  MORKEL_COMPONENT(DropSwapItem, Component)
 public:
  // Field "GUIItem".
  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  // A cell of the same own inventory swaps the two slots (a box keeps its order); a cell of another
  // inventory trades the two slots through the server: the box's slot is written with
  // the player's item and the server grants what it held, the player's units leaving its own slot. Only
  // onto "Stock" and "Inventory" cells, never from a "Shop" cell.
  void OnDrop(PointerEventData& eventData) override;

  Ref<GUIItemCollector> GUIItem;
};

class DropShortcut : public Component, public IDropHandler {
  MORKEL_COMPONENT(DropShortcut, Component)
 public:
  // Fields "ShortcutIndex", "Key" (a key name, "1"), "guiItem".
  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  // The slot's Key, unless a text field has the keys: UseItem.
  void Update() override;
  // The cell shows the local inventory's slot on ShortcutIndex.
  void LateUpdate() override;
  // A dragged cell of the local inventory becomes this shortcut's slot (the two slots' shortcuts are
  // exchanged first, so the slot that had it takes the dropped one's).
  void OnDrop(PointerEventData& eventData) override;
  // Equips the slot on this shortcut; nothing for an empty one.
  void UseItem();

  int32_t ShortcutIndex = 0;
  KeyCode Key = KeyCode::None;  // from the "Key" field at start
  std::string KeyName;
  Ref<GUIItemCollector> guiItem;
};

class DropSwapShortcut : public Component, public IDropHandler {
  MORKEL_COMPONENT(DropSwapShortcut, Component)
 public:
  // Field "guiItem".
  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  // Another shortcut slot dropped here: the two slots exchange their shortcuts.
  void OnDrop(PointerEventData& eventData) override;

  Ref<GUIItemCollector> guiItem;
};

}  // namespace morkel
