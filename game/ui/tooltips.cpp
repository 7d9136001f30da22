// tooltips.cpp: the details box, the action menu, the cells' trigger and the tooltips' list.
#include "game/ui/tooltips.h"

#include "game/character/character_inventory.h"
#include "game/character/mouse_lock.h"
#include "game/items/item_data.h"
#include "game/ui/gui_item_collector.h"
#include "game/ui/panels_manager.h"
#include "game/ui/player_hud_canvas.h"
#include "runtime/input/input.h"
#include "runtime/ui/gui.h"
#include "runtime/ui/text_layout.h"

#include <algorithm>

namespace morkel {

// Shows item details on hover and an action menu on click. The cell's trigger passes its slot and
// owner to one of the two tooltips, which keep both and check them again through Slot() before
// acting on them. SetShown is the single place where visibility changes, and the per-frame
// LateUpdate steps decide when a tooltip must go. Tooltips reach each other through the manager's
// list, filled by their Awake or by a search in Start.
MORKEL_DEFINE_MESSAGES(TooltipInstance);
MORKEL_REGISTER_COMPONENT(TooltipDetails);
MORKEL_REGISTER_COMPONENT(TooltipUsing, Receive("Use", &TooltipUsing::Use), Receive("Unequip", &TooltipUsing::Unequip),
                          Receive("Delete", &TooltipUsing::Delete));
MORKEL_REGISTER_COMPONENT(TooltipTrigger);
MORKEL_REGISTER_COMPONENT(TooltipsManager);

// ---------------- the base ----------------

void TooltipInstance::Awake() {
  panelsManager = GetComponent<PanelsManager>();
  // The group must exist before SetShown, which without one records the flag but leaves the
  // tooltip visible.
  if (!GetComponent<CanvasGroup>()) GetGameObject().AddComponent<CanvasGroup>();
  SetShown(false);
  if (TooltipsManager* manager = GetComponentInParent<TooltipsManager>()) manager->Register(*this);
}

void TooltipInstance::LateUpdate() {
  if (shown_ && MouseLock::MouseLocked()) HideTooltip();
}

void TooltipInstance::SetShown(bool shown) {
  shown_ = shown;
  if (CanvasGroup* group = GetComponent<CanvasGroup>()) {
    group->SetAlpha(shown ? 1.0f : 0.0f);
    group->SetBlocksRaycasts(shown && TakesPointer());
    group->SetInteractable(shown && TakesPointer());
  }
}

// Item is a plain pointer that can outlast its slot, so it is handed out only while the owner
// still reports a position for it. Callers take null to mean the slot is gone.
ItemCollector* TooltipInstance::Slot() const {
  CharacterInventory* owner = ItemOwner.Get();
  return Item && owner && owner->PositionOf(Item) >= 0 ? Item : nullptr;
}

void TooltipInstance::ShowTooltip(ItemCollector* item, CharacterInventory* owner, Vec2 position) {
  if (!item || !owner || MouseLock::MouseLocked()) return;
  Item = item;
  ItemOwner = owner;
  MoveTo(position);
  SetShown(true);
}

void TooltipInstance::ShowTooltip(ItemCollector* item, CharacterInventory* owner, Vec2 position,
                                  const std::string& type) {
  if (!item || !owner) return;
  if (PanelsManager* panels = panelsManager.Get()) {
    // Everything closes first, so the buttons of the previous container kind do not stay beside
    // the new set.
    panels->DisableAllPanels();
    panels->OpenPanelByName(type);
  }
  Item = item;
  ItemOwner = owner;
  MoveTo(position);
  SetShown(true);
}

void TooltipInstance::HideTooltip() { SetShown(false); }

void TooltipInstance::MoveTo(Vec2 position) {
  RectTransform* rect = GetComponent<RectTransform>();
  if (!rect) return;
  // The top-left corner at the point, pulled back inside the screen on a small window.
  GetTransform().SetPosition(Vec3(position.x, position.y, 0));
  // Applied between the move and the measurement, so that ScreenRect is read at the new position.
  rect->Apply();
  Rect covered = rect->ScreenRect();
  Gui& gui = Runtime::Current().Service<Gui>();
  // The box hangs right and down from its corner, so just those two edges are corrected. On an
  // 800-pixel-wide screen a right edge at 850 gives shiftX -50, and a bottom edge at -30 gives
  // shiftY 30.
  float shiftX = std::min(0.0f, static_cast<float>(gui.ScreenWidth()) - covered.XMax());
  float shiftY = std::max(0.0f, -covered.YMin());
  if (shiftX != 0 || shiftY != 0) GetTransform().SetPosition(Vec3(position.x + shiftX, position.y + shiftY, 0));
}

// ---------------- the details box ----------------

TooltipDetails* TooltipDetails::Instance() { return TooltipsManager::Find<TooltipDetails>(); }

void TooltipDetails::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Header", Header);
  v.Field("Content", Content);
}

void TooltipDetails::ShowTooltip(ItemCollector* item, CharacterInventory* owner, Vec2 position) {
  if (!item || !item->Item || MouseLock::MouseLocked()) return;
  if (Header) Header->SetText(item->Item->ItemName);
  if (Content) {
    Content->SetText(item->Item->Description);
    // The box grows to the description: the header's band above it and a margin below.
    RectTransform* box = GetComponent<RectTransform>();
    RectTransform& text = Content->GetRectTransform();
    if (box) {
      TextSpec style{.fontSize = static_cast<float>(Content->FontSize()), .fontStyle = Content->GetFontStyle()};
      // A box of 120 with a text area of 80 has a band of 40; a description measuring 100 then
      // makes the box 40 + 100 + 4 = 144. The band stays constant between calls only if the text
      // area stretches with the box.
      float band = box->Height() - text.Height();
      box->SetHeight(band + MeasureText(item->Item->Description, style, text.Width()).y + 4);
    }
  }
  TooltipUsing* menu = TooltipUsing::Instance();
  if (menu && menu->Shown()) {
    hover = false;
    return;
  }
  TooltipInstance::ShowTooltip(item, owner, position);
}

// Calls are ignored while a rest is running or the box is following the pointer, so EndHover must
// come before another cell can take over.
void TooltipDetails::OnHover(ItemCollector* item, CharacterInventory* owner) {
  if (hover || waiting_) return;
  Item = item;
  ItemOwner = owner;
  waiting_ = true;
  restStart_ = Time::Now();
}

// Does not hide the box itself: the next LateUpdate finds it shown without hover and hides it.
void TooltipDetails::EndHover() {
  hover = false;
  waiting_ = false;
}

void TooltipDetails::LateUpdate() {
  // A pointer entering at 10.0 s turns into a hover at the first frame from 10.2 s on.
  if (waiting_ && Time::Now() >= restStart_ + kRestSeconds) {
    waiting_ = false;
    hover = true;
  }
  TooltipUsing* menu = TooltipUsing::Instance();
  ItemCollector* slot = Slot();
  if (hover && slot && !MouseLock::MouseLocked() && !(menu && menu->Shown())) {
    Vec2 pointer = Runtime::Current().GetInput().MousePosition();
    ShowTooltip(slot, ItemOwner.Get(), {pointer.x, pointer.y - kBelowPointer});
  } else if (hover || Shown()) {
    // Not reached while the rest is still running with the box hidden, so Item survives the wait.
    // Once hover is cleared here, the box returns only after a new OnHover, for example when the
    // menu that displaced it has closed.
    hover = false;
    Item = nullptr;
    HideTooltip();
  }
}

// ---------------- the action menu ----------------

TooltipUsing* TooltipUsing::Instance() { return TooltipsManager::Find<TooltipUsing>(); }

void TooltipUsing::LateUpdate() {
  const Input& input = Runtime::Current().GetInput();
  if (input.GetMouseButton(0) || input.GetMouseButton(1)) {
    // A press on the menu's own buttons is theirs; one anywhere else closes it.
    RectTransform* rect = GetComponent<RectTransform>();
    if (!rect || !RectTransformUtility::RectangleContainsScreenPoint(*rect, input.MousePosition())) onpress = true;
  }
  // Both flags last until the end of this step. A menu button raises interactive, which keeps this
  // frame's press or mouse lock from hiding the menu a second time.
  if ((onpress || MouseLock::MouseLocked()) && !interactive) HideTooltip();
  onpress = false;
  interactive = false;
}

void TooltipUsing::Use() {
  interactive = true;
  CharacterInventory* local = PlayerHUDCanvas::LocalInventory();
  // Slot() is non-null only with a live owner, so when local equals that owner it is non-null too
  // and needs no check of its own. Unequip and Delete rely on the same order.
  if (ItemCollector* slot = Slot(); slot && local == ItemOwner.Get()) local->EquipItemByCollector(slot);
  HideTooltip();
}

void TooltipUsing::Unequip() {
  interactive = true;
  CharacterInventory* local = PlayerHUDCanvas::LocalInventory();
  if (ItemCollector* slot = Slot(); slot && local == ItemOwner.Get()) local->RemoveEquipItemByCollector(slot);
  HideTooltip();
}

void TooltipUsing::Delete() {
  interactive = true;
  CharacterInventory* local = PlayerHUDCanvas::LocalInventory();
  if (ItemCollector* slot = Slot(); slot && local == ItemOwner.Get()) local->DropItemByCollector(slot, slot->Num);
  HideTooltip();
}

// ---------------- the trigger on each cell ----------------

void TooltipTrigger::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Type", Type);
}

GUIItemCollector* TooltipTrigger::Cell() const { return GetComponent<GUIItemCollector>(); }

void TooltipTrigger::OnPointerEnter(PointerEventData&) {
  GUIItemCollector* cell = Cell();
  ItemCollector* slot = cell ? cell->Slot() : nullptr;
  // There is no owner check here, unlike on a click, so cells of other inventories show their
  // details too.
  if (TooltipDetails* details = TooltipDetails::Instance(); details && slot)
    details->OnHover(slot, cell->currentInventory.Get());
}

void TooltipTrigger::OnPointerExit(PointerEventData&) {
  if (TooltipDetails* details = TooltipDetails::Instance()) details->EndHover();
}

void TooltipTrigger::OnPointerClick(PointerEventData& eventData) {
  pointerPosition = {eventData.position.x, eventData.position.y - TooltipDetails::kBelowPointer};
  GUIItemCollector* cell = Cell();
  ItemCollector* slot = cell ? cell->Slot() : nullptr;
  CharacterInventory* owner = cell ? cell->currentInventory.Get() : nullptr;
  if (!slot || owner != PlayerHUDCanvas::LocalInventory()) return;
  if (TooltipUsing* menu = TooltipUsing::Instance()) menu->ShowTooltip(slot, owner, pointerPosition, Type);
  if (TooltipDetails* details = TooltipDetails::Instance()) {
    // EndHover stops a rest that is still running; HideTooltip removes the box at once instead of
    // at its next LateUpdate.
    details->EndHover();
    details->HideTooltip();
  }
}

// ---------------- the list ----------------

void TooltipsManager::Start() {
  // Find can call this ahead of the normal start, and Awake may have registered tooltips already;
  // a list with entries is kept as it is.
  if (!AllToolTips.empty()) return;
  for (TooltipInstance* tooltip : GetGameObject().GetComponentsInChildren<TooltipInstance>(true))
    AllToolTips.emplace_back(tooltip);
}

void TooltipsManager::Register(TooltipInstance& tooltip) {
  // Start also lists inactive tooltips, whose own Awake may register them later, so a known one is
  // not added twice.
  for (const Ref<TooltipInstance>& known : AllToolTips)
    if (known.Get() == &tooltip) return;
  AllToolTips.emplace_back(&tooltip);
}

}  // namespace morkel
