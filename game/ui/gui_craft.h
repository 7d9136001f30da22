// gui_craft.h: the entries of the crafting list. GUICraft shows one recipe's result (icon and name)
// and selects it when tapped; GUICrafting is the selected entry: it also shows the running craft's
// progress ("N SEC." left, whole seconds rounded down) and offers the craft button while no craft
// runs and the local player holds every ingredient, and a cancel button.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"

#include <cstdint>
#include <string>

namespace morkel {

struct ItemCrafter;
class Button;
class CharacterInventory;
class GUICraftListLoader;
class ValueBar;

class GUICraft : public Component {
  MORKEL_COMPONENT(GUICraft, Component)
 public:
  // Fields "Name", "Icon".
  void VisitFields(FieldVisitor& v) override;
  // The result's icon (when it has one) and name.
  void Update() override;
  // The entry was tapped: the list selects it, or deselects it when it was selected.
  void Craft();

  Ref<Text> Name;
  Ref<Image> Icon;
  const ItemCrafter* Crafter = nullptr;  // set by the list
  int32_t Index = 0;                     // its position in the recipe list
  Ref<GUICraftListLoader> CrafterLoader;

 protected:
  // The local playing character's inventory, or nullptr.
  static CharacterInventory* LocalInventory();
};

class GUICrafting : public GUICraft {
  MORKEL_COMPONENT(GUICrafting, GUICraft)
 public:
  // Adds "Process", "CraftButton".
  void VisitFields(FieldVisitor& v) override;
  // GUICraft's step, then the progress bar and the craft button (see the top of this file).
  void Update() override;
  // The craft button: this recipe is selected in the manager and crafted from the local player's
  // inventory.
  void ConfirmCraft();
  // The cancel button: stops this recipe's running craft, then toggles the selection as a tap does.
  void CancelCraft();

  // The bar's text for `secondsLeft`: whole seconds rounded down, never below 0, then " SEC.".
  static std::string SecondsText(float secondsLeft);

  Ref<ValueBar> Process;
  Ref<Button> CraftButton;
};

}  // namespace morkel
