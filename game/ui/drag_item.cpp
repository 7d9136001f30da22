// drag_item.cpp: the drag sources and the shared drag icon.
#include "game/ui/drag_item.h"

#include "game/character/character_inventory.h"
#include "game/character/mouse_lock.h"
#include "game/core/morkel.h"
#include "game/ui/drop_targets.h"
#include "game/ui/gui_item_collector.h"
#include "game/ui/player_hud_canvas.h"

namespace morkel {

// Runs a drag in the inventory interface with one shared icon. DragSource holds the common steps:
// OnBeginDrag dresses the HUD's ImageDrag as the dragged widget, OnDrag moves it and OnEndDrag
// hides it, while DragItem and DragShortcut supply the kind and picture. The icon's
// DragIconHanddle carries Owner and Type, which the drop targets read to tell the two kinds of
// drag apart.
MORKEL_DEFINE_MESSAGES(DragSource);
MORKEL_REGISTER_COMPONENT(DragIconHanddle);
MORKEL_REGISTER_COMPONENT(DragItem);
MORKEL_REGISTER_COMPONENT(DragShortcut);

// ---------------- the shared icon ----------------

void DragIconHanddle::Awake() {
  if (Runtime* runtime = GetGameObject().GetRuntime()) runtime->Service<CanvasSystem>().SetDragIcon(&GetGameObject());
}

// Registers again on each enabling, since the icon is switched off and on with every drag.
void DragIconHanddle::OnEnable() { Awake(); }

void DragIconHanddle::LateUpdate() {
  GameObject* owner = Owner.Get();
  if (MouseLock::MouseLocked() || !owner || !owner->ActiveInHierarchy()) GetGameObject().SetActive(false);
}

// ---------------- dragging ----------------

void DragSource::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("dragOnSurfaces", dragOnSurfaces);
}

void DragSource::OnBeginDrag(PointerEventData& eventData) {
  RectTransform* own = GetComponent<RectTransform>();
  Canvas* canvas = own ? own->GetCanvas() : nullptr;
  PlayerHUDCanvas* hud = Morkel::Hud();
  // Leaving here keeps m_DraggingIcon unset, so the OnDrag calls of this gesture do nothing.
  if (!canvas || !hud || !hud->ImageDrag) return;
  GameObject& icon = hud->ImageDrag->GetGameObject();
  m_DraggingIcon = &icon;
  icon.SetActive(true);
  if (DragIconHanddle* handle = icon.GetComponent<DragIconHanddle>()) {
    // Owner has to be set before the handle's next LateUpdate, which hides an icon without an
    // active owner.
    handle->Owner = &GetGameObject();
    handle->Type = Kind();
  }
  // The last sibling is drawn over the others, so the icon stays on top of the widgets beside it.
  icon.GetTransform().SetAsLastSibling();
  Image* shown = hud->ImageDrag.Get();
  if (Image* picture = Picture()) {
    shown->SetColor(picture->GetColor());
    shown->SetSpriteName(picture->SpriteName());
  }
  shown->GetRectTransform().SetSize(own->Size());
  m_DraggingPlane = dragOnSurfaces ? own : canvas->GetComponent<RectTransform>();
  SetDraggedPosition(eventData);
}

void DragSource::OnDrag(PointerEventData& eventData) {
  if (m_DraggingIcon) SetDraggedPosition(eventData);
}

void DragSource::OnEndDrag(PointerEventData&) {
  if (GameObject* icon = m_DraggingIcon.Get()) icon->SetActive(false);
  m_DraggingIcon = nullptr;
}

void DragSource::SetDraggedPosition(PointerEventData& eventData) {
  // Called before the icon is checked, so the source hears of the first placement in OnBeginDrag
  // as well as of each later move.
  Moving();
  GameObject* icon = m_DraggingIcon.Get();
  if (!icon) return;
  // With nothing under the pointer the previous plane stays in use, so the icon keeps moving
  // across gaps between widgets.
  if (dragOnSurfaces)
    if (RectTransform* under = eventData.pointerCurrentRaycast.Rect()) m_DraggingPlane = under;
  RectTransform* plane = m_DraggingPlane.Get();
  if (!plane) return;
  Vec3 world{0, 0, 0};
  // The icon takes the plane's rotation too, lying flat on a tilted canvas; when the conversion
  // fails it stays where it was.
  if (RectTransformUtility::ScreenPointToWorldPointInRectangle(*plane, eventData.position, eventData.pressEventCamera,
                                                               world))
    icon->GetTransform().SetPositionAndRotation(world, plane->GetTransform().Rotation());
}

// ---------------- the two sources ----------------

void DragItem::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("GUIItem", GUIItem);
}

void DragItem::Start() {
  if (!GUIItem) GUIItem = GetComponent<GUIItemCollector>();
}

Image* DragItem::Picture() {
  // Looks the cell up itself when GUIItem is unset, and falls back to the object's own Image when
  // the cell has no Icon.
  GUIItemCollector* cell = GUIItem ? GUIItem.Get() : GetComponent<GUIItemCollector>();
  return cell && cell->Icon ? cell->Icon.Get() : GetComponent<Image>();
}

void DragItem::Moving() { GetGameObject().SendMessage("Draging"); }

void DragShortcut::OnEndDrag(PointerEventData& eventData) {
  DragSource::OnEndDrag(eventData);
  if (eventData.pointerCurrentRaycast.IsValid()) return;  // a drop target, or at least the interface
  const DropShortcut* key = GetComponent<DropShortcut>();
  CharacterInventory* local = PlayerHUDCanvas::LocalInventory();
  // The index comes from the DropShortcut on the same object, and a key with no item bound is left
  // alone.
  if (key && local && local->GetItemCollectorByShortCutIndex(key->ShortcutIndex))
    local->DeleteShortcut(nullptr, key->ShortcutIndex);
}

Image* DragShortcut::Picture() {
  GameObject* icon = GetGameObject().Child("Icon");
  return icon ? icon->GetComponent<Image>() : nullptr;
}

}  // namespace morkel
