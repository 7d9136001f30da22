// gui_craft.cpp: the crafting list's entries: the result shown, selecting, the progress bar and the
// craft and cancel buttons.
#include "game/ui/gui_craft.h"

#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/items/item_crafter_manager.h"
#include "game/items/item_data.h"
#include "game/network/player_manager.h"
#include "game/ui/gui_craft_list_loader.h"
#include "game/ui/value_bar.h"
#include "runtime/ui/widgets.h"

#include <algorithm>
#include <cmath>

namespace morkel {

// Entries poll the crafting manager every frame, so nothing has to notify them of a change. The
// list hands an entry its recipe, index and loader; a tap goes back to the loader, which rebuilds
// the list, while craft and cancel go to the manager. The selected entry runs the plain entry's
// step first, then adds the bar and the button.
MORKEL_REGISTER_COMPONENT(GUICraft, Receive("Craft", &GUICraft::Craft));
MORKEL_REGISTER_COMPONENT(GUICrafting,
                          Receive("ConfirmCraft", &GUICrafting::ConfirmCraft),
                          Receive("CancelCraft", &GUICrafting::CancelCraft));

void GUICraft::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Name", Name);
  v.Field("Icon", Icon);
}

CharacterInventory* GUICraft::LocalInventory() {
  PlayerManager* players = Morkel::playerManager();
  CharacterSystem* character = players ? players->PlayingCharacter.Get() : nullptr;
  return character ? character->inventory.Get() : nullptr;
}

void GUICraft::Update() {
  // The recipe lives in the manager's list: without the manager it is gone too.
  const ItemData* result = Crafter && Morkel::itemCraftManager() ? Crafter->ItemResult.Get() : nullptr;
  if (!result) return;
  if (Icon && !result->ImageSprite.empty()) Icon->SetSpriteName(result->ImageSprite);
  if (Name) Name->SetText(result->ItemName);
}

void GUICraft::Craft() {
  // The loader's rebuild destroys this very entry, but only at the end of the frame, so the call
  // still returns to a live object.
  if (GUICraftListLoader* loader = CrafterLoader.Get()) loader->SelectCraft(Index, Crafter);
}

void GUICrafting::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Process", Process);
  v.Field("CraftButton", CraftButton);
}

std::string GUICrafting::SecondsText(float secondsLeft) {
  // NaN and infinity are turned into 0 first, and the upper bound keeps the integer cast in range:
  // 12.9 gives "12 SEC.", -0.5 gives "0 SEC.".
  const float whole = std::isfinite(secondsLeft) ? std::clamp(std::floor(secondsLeft), 0.0f, 1e9f) : 0.0f;
  return std::to_string(static_cast<int64_t>(whole)) + " SEC.";
}

void GUICrafting::Update() {
  GUICraft::Update();
  ItemCrafterManager* manager = Morkel::itemCraftManager();
  if (ValueBar* bar = Process.Get()) {
    const bool running = manager && manager->IsCrafting(Crafter);
    bar->GetGameObject().SetActive(running);
    if (running) {
      bar->ValueMax = 1;
      // A normalized duration of 0.25 fills the bar to 0.75 of its maximum of 1.
      bar->Value = 1 - manager->CraftingDurationNormalize;
      bar->CustomText = SecondsText(manager->CraftingDuration);
    }
  }
  if (Button* button = CraftButton.Get()) {
    const bool offered =
        manager && !manager->crafting && Crafter && manager->CheckNeeds(Crafter, LocalInventory());
    button->GetGameObject().SetActive(offered);
  }
}

void GUICrafting::ConfirmCraft() {
  ItemCrafterManager* manager = Morkel::itemCraftManager();
  CharacterInventory* inventory = LocalInventory();
  if (!manager || !inventory || !Crafter) return;
  // Craft is given only the inventory, so the recipe has to be selected first.
  manager->CraftSelected(Crafter);
  manager->Craft(inventory);
}

void GUICrafting::CancelCraft() {
  // Another recipe's running craft is left alone; the selection toggles either way.
  if (ItemCrafterManager* manager = Morkel::itemCraftManager(); manager && manager->IsCrafting(Crafter))
    manager->CancelCraft();
  Craft();
}

}  // namespace morkel
