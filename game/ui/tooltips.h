// tooltips.h: the inventory's tooltips: the details box shown while the pointer rests on a cell
// (TooltipDetails), the small action menu a click on a cell opens (TooltipUsing: use, unequip, drop),
// the trigger on each cell that drives both (TooltipTrigger) and the list of the HUD's tooltips
// (TooltipsManager). The amount prompt is in tooltip_trade.h.
//
// A tooltip is hidden through a CanvasGroup on its object (transparent, taking no hits) rather than by
// deactivating it, so that its own frame step (the details box's rest timer) keeps running. Every
// tooltip hides itself whenever the mouse is locked.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/ui_events.h"

#include <string>
#include <vector>

namespace morkel {

class CharacterInventory;
class GUIItemCollector;
class PanelsManager;
struct ItemCollector;

class TooltipInstance : public Component {
  MORKEL_ABSTRACT_COMPONENT(TooltipInstance, Component)
 public:
  // Finds panelsManager and its CanvasGroup (adding one), starts hidden and registers with the
  // TooltipsManager above it.
  void Awake() override;
  // Hidden while the mouse is locked.
  void LateUpdate() override;

  // With a slot and the mouse free: Item := the slot, the tooltip's top-left corner moves to
  // `position` (screen pixels, kept on the screen) and it shows.
  virtual void ShowTooltip(ItemCollector* item, CharacterInventory* owner, Vec2 position);
  // With a slot: only the panel named `type` of the tooltip's own panels shows (each container kind
  // has its button set), then as above.
  void ShowTooltip(ItemCollector* item, CharacterInventory* owner, Vec2 position, const std::string& type);
  void HideTooltip();
  bool Shown() const { return shown_; }
  // The slot shown, while it is still one of its inventory's slots.
  ItemCollector* Slot() const;

  Ref<PanelsManager> panelsManager;  // on the tooltip itself
  ItemCollector* Item = nullptr;
  Ref<CharacterInventory> ItemOwner;
  bool hover = false;

 protected:
  void SetShown(bool shown);
  // Whether the shown tooltip takes the pointer (its buttons); the details box lets it through.
  virtual bool TakesPointer() const { return true; }

 private:
  void MoveTo(Vec2 position);
  bool shown_ = true;
};

class TooltipDetails : public TooltipInstance {
  MORKEL_COMPONENT(TooltipDetails, TooltipInstance)
 public:
  static constexpr double kRestSeconds = 0.2;  // the pointer's rest before the box shows
  static constexpr float kBelowPointer = 18;   // how far below the pointer it hangs

  // The HUD's details box; nullptr when there is none.
  static TooltipDetails* Instance();
  // Fields "Header", "Content".
  void VisitFields(FieldVisitor& v) override;
  // Header := the item's name, Content := its description; then shown (not while the action menu is).
  void ShowTooltip(ItemCollector* item, CharacterInventory* owner, Vec2 position) override;
  // The pointer came onto a cell: after kRestSeconds of rest the box follows the pointer.
  void OnHover(ItemCollector* item, CharacterInventory* owner);
  // The pointer left the cell.
  void EndHover();
  // The rest timer, then the box following the pointer while hovering, the mouse is free and the
  // action menu is not shown.
  void LateUpdate() override;

  Ref<Text> Header;
  Ref<Text> Content;

 protected:
  bool TakesPointer() const override { return false; }

 private:
  bool waiting_ = false;
  double restStart_ = 0;
};

class TooltipUsing : public TooltipInstance {
  MORKEL_COMPONENT(TooltipUsing, TooltipInstance)
 public:
  static TooltipUsing* Instance();
  // A mouse button held away from the menu (or the mouse locked) hides it, unless a button of the menu
  // is being used.
  void LateUpdate() override;
  // Each marks the menu in use, acts on the local player's slot and hides the menu: equip, take off,
  // and drop the whole stack.
  void Use();
  void Unequip();
  void Delete();

  bool interactive = false;
  bool onpress = false;
};

// On each cell: hovering starts the details box, a click on a cell of the player's own inventory
// opens the action menu with the button set named Type. Field "Type" (default "inventory").
class TooltipTrigger : public Component,
                       public IPointerEnterHandler,
                       public IPointerExitHandler,
                       public IPointerClickHandler {
  MORKEL_COMPONENT(TooltipTrigger, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;
  void OnPointerClick(PointerEventData& eventData) override;

  std::string Type = "inventory";
  Vec2 pointerPosition{0, 0};

 private:
  GUIItemCollector* Cell() const;
};

class TooltipsManager : public Component {
  MORKEL_COMPONENT(TooltipsManager, Component)
 public:
  // Collects the tooltips under it (hidden ones too) when none are listed.
  void Start() override;
  void Register(TooltipInstance& tooltip);
  // The first listed tooltip of kind T in the current runtime's manager; nullptr when none.
  template <class T>
  static T* Find() {
    TooltipsManager* manager = Runtime::Current().FindObjectOfType<TooltipsManager>();
    if (!manager) return nullptr;
    if (manager->AllToolTips.empty()) manager->Start();
    for (const Ref<TooltipInstance>& tooltip : manager->AllToolTips)
      if (T* found = dynamic_cast<T*>(tooltip.Get())) return found;
    return nullptr;
  }

  std::vector<Ref<TooltipInstance>> AllToolTips;
};

}  // namespace morkel
