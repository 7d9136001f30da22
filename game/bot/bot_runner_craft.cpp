// bot_runner_craft.cpp: the bot's craft, put and point commands: working the crafting panel, putting
// units into the open box, resting the pointer on an item's cell, and following what a cooker makes
// while the bot has it open.
#include "game/bot/bot_runner.h"

#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/items/item_cooker.h"
#include "game/items/item_crafter_manager.h"
#include "game/items/item_data.h"
#include "game/network/player_manager.h"
#include "game/ui/drag_item.h"
#include "game/ui/gui_craft.h"
#include "game/ui/gui_item_collector.h"
#include "game/ui/player_hud_canvas.h"
#include "runtime/ui/widgets.h"

#include <algorithm>

namespace morkel {

namespace {

constexpr const char* kCraftPanel = "Craft";
// Seconds the panel may take to open, and tries at selecting an entry, before the bot gives up.
constexpr double kPanelWait = 2;
constexpr int kSelectTries = 3;

// Falls back to the name when an item has no ID, so a tally entry's first field still has a value
// to tell items by.
std::string IdOf(const ItemData& item) { return item.ItemID.empty() ? item.ItemName : item.ItemID; }

// Gives one entry per filled slot, without merging: an item lying in two slots appears twice.
// Slots without an item are skipped.
std::vector<ItemCount> ContentsOf(const CharacterInventory& inventory) {
  std::vector<ItemCount> items;
  for (const ItemCollector& slot : inventory.Items)
    if (const ItemData* item = slot.Item.Get()) items.push_back({IdOf(*item), item->ItemName, slot.Num});
  return items;
}

// Prefers the character's own inventory reference and searches its components only when that is
// unset. A null character gives null, so callers can pass PlayingCharacter() unchecked.
CharacterInventory* InventoryOf(CharacterSystem* character) {
  if (!character) return nullptr;
  CharacterInventory* inventory = character->inventory.Get();
  return inventory ? inventory : character->GetComponent<CharacterInventory>();
}

// The crafting panel's entry showing `recipe` (the selected form when `selected`), or nullptr.
GUICraft* EntryOf(PlayerHUDCanvas& hud, const ItemCrafter* recipe, bool selected) {
  for (GUICraft* entry : hud.GetGameObject().GetComponentsInChildren<GUICraft>())
    if (entry->Crafter == recipe && (dynamic_cast<GUICrafting*>(entry) != nullptr) == selected) return entry;
  return nullptr;
}

}  // namespace

// Does not end the command itself: handsDone_ stays false, and the Close step of the next frame
// shuts the panel if it is open and then finishes.
void BotRunner::FailCraft(const BotCommand& command, const std::string& reason) {
  LogWarning("bot: craft " + command.item + ": " + reason);
  craftStep_ = CraftStep::Close;
}

// A state machine that takes one step per call. Manager, HUD, inventory and recipe are looked up
// afresh each frame, since any of them may be gone by a later step. The returned keys are those
// wanted down for this frame only, so Q followed by an empty list makes one press.
std::vector<KeyCode> BotRunner::PlayCraft(const BotCommand& command, double time) {
  ItemCrafterManager* manager = Morkel::itemCraftManager();
  PlayerHUDCanvas* hud = Morkel::Hud();
  CharacterInventory* own = InventoryOf(PlayingCharacter());
  const ItemCrafter* recipe = manager ? manager->FindByResultName(command.item) : nullptr;
  const ItemData* result = recipe ? recipe->ItemResult.Get() : nullptr;
  // Only the Open step may leave here directly, because the bot has not opened the panel yet.
  // Later steps check their pointers themselves.
  if (craftStep_ == CraftStep::Open && (!hud || !own || !result)) {
    LogWarning("bot: craft " + command.item + ": " + (result ? "no HUD or inventory" : "no recipe makes it"));
    handsDone_ = true;
    return {};
  }
  // Counted before the switch, and next() resets it to 0, so a step entered through next() sees 1
  // in its first frame.
  ++stepFrames_;
  auto next = [&](CraftStep step) {
    craftStep_ = step;
    stepStart_ = time;
    stepFrames_ = 0;
  };
  switch (craftStep_) {
    case CraftStep::Open:
      // The count before the craft, against which the Crafting step measures what was made.
      resultBefore_ = own->GetItemNum(result);
      // Q also closes the panel, so pressing it while the panel is already open would shut it.
      if (hud->IsPanelOpened(kCraftPanel)) {
        next(CraftStep::Select);
        return {};
      }
      next(CraftStep::WaitOpen);
      return {KeyCode::Q};
    case CraftStep::WaitOpen:
      if (hud && hud->IsPanelOpened(kCraftPanel)) next(CraftStep::Select);
      else if (time - stepStart_ > kPanelWait) FailCraft(command, "the crafting panel did not open");
      return {};
    case CraftStep::Select: {
      if (!hud) break;
      // Looked for before tapping, so the effect of one frame's tap is noticed in the next and the
      // entry is not tapped again.
      if (EntryOf(*hud, recipe, true)) {
        next(CraftStep::Confirm);
        return {};
      }
      GUICraft* entry = EntryOf(*hud, recipe, false);
      Button* tap = entry ? entry->GetComponent<Button>() : nullptr;
      // A missing entry or button fails at once. Otherwise frames 1 to 3 each tap, and frame 4
      // gives up if the selected form has still not appeared.
      if (!tap || stepFrames_ > kSelectTries) FailCraft(command, "its entry is not in the list");
      else tap->Press();
      return {};
    }
    case CraftStep::Confirm: {
      // The selected entry decides about its button in its first frame: this one.
      if (stepFrames_ < 2) return {};
      auto* entry = hud ? dynamic_cast<GUICrafting*>(EntryOf(*hud, recipe, true)) : nullptr;
      Button* button = entry ? entry->CraftButton.Get() : nullptr;
      if (!button || !button->GetGameObject().ActiveInHierarchy() || !button->Press())
        FailCraft(command, "the craft button is not offered (an ingredient is missing, or a craft runs)");
      else next(CraftStep::Crafting);
      return {};
    }
    case CraftStep::Crafting: {
      // Waits with no time limit of its own for as long as the manager reports a craft running.
      if (manager && manager->crafting) return {};
      // With 2 units before and 5 now, made is 3. It is 0 when the character's inventory or the
      // recipe's result is gone, which is then reported as not completed.
      const int32_t made = own && result ? own->GetItemNum(result) - resultBefore_ : 0;
      if (made > 0) {
        LogInfo("bot: crafted " + command.item + " x " + std::to_string(made));
        AddItemCount(crafted_, {IdOf(*result), result->ItemName, made});
        // Each ingredient is booked once at the recipe's amount, not multiplied by made: a recipe
        // yielding 3 units still takes its ingredients once.
        for (const ItemNeeded& need : recipe->ItemNeeds)
          if (const ItemData* item = need.Item.Get()) AddItemCount(consumed_, {IdOf(*item), item->ItemName, need.Num});
      } else {
        LogWarning("bot: craft " + command.item + ": it did not complete");
      }
      next(CraftStep::Close);
      return {};
    }
    case CraftStep::Close:
      if (hud && hud->IsPanelOpened(kCraftPanel)) {
        next(CraftStep::Closing);
        return {KeyCode::Q};
      }
      break;
    case CraftStep::Closing:
      // The panel frees the pointer until it has finished closing; the next command's look waits for it.
      if (hud && hud->IsPanelOpened(kCraftPanel) && time - stepStart_ <= kPanelWait) return {};
      break;
  }
  // Reached by the steps that break: no HUD while selecting, a panel already shut, or closing
  // finished or timed out.
  handsDone_ = true;
  return {};
}

// handsDone_ is set first, so every early return also ends the command instead of trying again
// next frame.
void BotRunner::PlayPut(const BotCommand& command) {
  handsDone_ = true;
  CharacterInventory* own = InventoryOf(PlayingCharacter());
  CharacterInventory* box = own ? own->PeerTrade.Get() : nullptr;
  if (!box) {
    LogWarning("bot: put " + command.item + ": no box is open");
    return;
  }
  // Takes the first slot holding the item and draws on that slot alone: asking for 5 with slots of
  // 3 and 4 moves 3.
  auto slot = std::find_if(own->Items.begin(), own->Items.end(), [&](const ItemCollector& candidate) {
    return candidate.Item && candidate.Item->ItemName == command.item && candidate.Num > 0;
  });
  if (slot == own->Items.end()) {
    LogWarning("bot: put " + command.item + ": none in the inventory");
    return;
  }
  // Copied out before the removal, so the log and the tallies below need not read the slot once
  // its units have gone.
  const ItemCount units{IdOf(*slot->Item), slot->Item->ItemName, std::min(command.count, slot->Num)};
  // Adding comes before removing, so a refusal leaves the inventory as it was and no units are
  // lost.
  if (!own->AddItemByCollectorSync(&*slot, units.count, -1)) {
    LogWarning("bot: put " + command.item + ": the box has no room");
    return;
  }
  own->RemoveItemByCollector(&*slot, units.count);
  LogInfo("bot: put " + units.name + " x " + std::to_string(units.count) + " into " + box->GetGameObject().Name());
  // put_ covers the whole run, while boxPut_ is cleared when the box changes and keeps TrackBox
  // from taking these units for the cooker's work.
  AddItemCount(put_, units);
  AddItemCount(boxPut_, units);
}

void BotRunner::PlayPoint(const BotCommand& command, Input& input) {
  handsDone_ = true;
  PlayerHUDCanvas* hud = Morkel::Hud();
  if (hud)
    for (GUIItemCollector* cell : hud->GetGameObject().GetComponentsInChildren<GUIItemCollector>()) {
      // Passes over cells that are empty, show another item, or lack a rectangle or a DragItem;
      // the first match wins.
      ItemCollector* slot = cell->Slot();
      RectTransform* rect = cell->GetComponent<RectTransform>();
      if (!slot || !slot->Item || slot->Item->ItemName != command.item || !rect || !cell->GetComponent<DragItem>())
        continue;
      // Near the cell's lower edge: the details hang below the pointer, clear of the cell's own count.
      Rect covered = rect->ScreenRect();
      // A sixth of the height above the lower edge: a cell 60 high starting at y 100 puts the
      // pointer at y 110.
      input.SetMousePosition({covered.Center().x, covered.YMin() + covered.height / 6});
      return;
    }
  LogWarning("bot: point " + command.item + ": no open grid shows it");
}

void BotRunner::TrackBox(CharacterSystem& character) {
  CharacterInventory* own = InventoryOf(&character);
  CharacterInventory* box = own ? own->PeerTrade.Get() : nullptr;
  // Runs when a box is opened, closed or swapped. The old box's products must move to cooked_
  // before the lists are reset, or they would be lost from the totals.
  if (box != box_.Get()) {
    for (const ItemCount& item : boxMade_) AddItemCount(cooked_, item);
    boxMade_.clear();
    boxPut_.clear();
    box_ = box;
    boxStart_ = box ? ContentsOf(*box) : std::vector<ItemCount>{};
  }
  if (!box || !box->GetComponent<ItemCooker>()) return;
  // What the box would hold had nothing been cooked: 2 units at opening and 3 put in make 5
  // expected. boxMade_ is worked out anew on each call rather than added to, so repeated calls do
  // not count a product twice.
  std::vector<ItemCount> expected = boxStart_;
  expected.insert(expected.end(), boxPut_.begin(), boxPut_.end());
  boxMade_ = ItemsGained(expected, ContentsOf(*box));
}

}  // namespace morkel
