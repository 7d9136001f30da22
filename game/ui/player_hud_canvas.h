// player_hud_canvas.h: the in-game HUD: the panel manager of the game's screens ("Inventory",
// "InGameMenu", "Scoreboard", "Afterdead"...) with their hot keys and the mouse lock, the local
// character's health, food and water bars and ammunition text, and the short information texts shown
// over world objects. Reached as Morkel::Hud().
//
// Its `Canvas` (a child rectangle holding the bars and texts; the panels are its siblings) is shown
// exactly while the local character exists and lives; the hot keys work only then, and never while a
// text field has the keys (CanvasSystem::TextFieldHasFocus).
//
// A second inventory (an open box) shows in SecondItemLoader's grid on the "InventoryTrade" panel,
// beside the player's own; the pointer is free while it is open.
#pragma once

#include "game/ui/panels_manager.h"
#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"

#include <string>

namespace morkel {

class CharacterInventory;
class CharacterLiving;
class GUIIStockItemLoader;
class ValueBar;
struct HudInfo;

class PlayerHUDCanvas : public PanelsManager {
  MORKEL_COMPONENT(PlayerHUDCanvas, PanelsManager)
 public:
  // Seconds an information text stays after its last request.
  static constexpr double kInfoDuration = 0.1;

  // The gap between two buttons of the pause menu.
  static constexpr float kMenuGap = 10;
  // The panel that shows a second inventory beside the player's.
  static constexpr const char* kTradePanel = "InventoryTrade";

  // Fields "Pages" (of the panel manager), "Canvas", "HPbar", "FoodBar", "WaterBar", "AmmoText", "Info",
  // "InfoKey", "SecondItemLoader", "ImageDrag", "OptionsButton".
  void VisitFields(FieldVisitor& v) override;
  // Nothing without a player manager or a Canvas. Hides the Canvas while the playing character is
  // missing or dead; otherwise shows it, runs the hot keys and fills the bars and the ammunition text.
  // Then shows the information text exactly while it is requested, and drops a request older than
  // kInfoDuration.
  void Update() override;

  // The local playing character's inventory, or nullptr.
  static CharacterInventory* LocalInventory();

  // "InventoryTrade" open: it closes instead (a toggle). Otherwise the second grid shows `inventory`
  // with container kind `type` ("Stock"...) and "InventoryTrade" opens, freeing the pointer.
  void OpenSecondInventory(CharacterInventory* inventory, const std::string& type);
  // Closes "InventoryTrade" (when open) and empties the second grid.
  void CloseSecondInventory();
  // Whether the second grid shows `inventory` (true without a second grid: nothing says otherwise).
  bool ShowsSecondInventory(const CharacterInventory* inventory) const;
  // Receiver of "Quit" (the pause menu's button): the program ends.
  void Quit();

  // The hot keys of the frame (none while a text field has the keys): E toggles "Inventory" and Escape "InGameMenu" (locking the mouse when the
  // panel closed, freeing it when it opened), Tab toggles "Scoreboard"; then the mouse is free while
  // "InGameMenu", "Inventory", "Craft" or "InventoryTrade" is open and locked otherwise.
  void InputController();
  // Shows `info` this frame kInfoRaise canvas units above the HUD point over the world `position`, so
  // that it stands over the thing rather than on it (callers repeat it every frame while their text
  // should stay), with the interaction key ("F") in InfoKey just left of the text. Nothing without an
  // Info text, for a position behind the camera, or while a panel that frees the pointer is open.
  static constexpr float kInfoRaise = 48;
  void ShowInfo(const std::string& info, Vec3 position);
  // Receiver of "ShowInfo".
  void ShowInfoMessage(HudInfo info);
  // The HUD point over a world position, relative to the Canvas centre in canvas units: the position
  // in the main camera's viewport (0..1) scaled by the Canvas size, minus half that size. (0, 0)
  // without a main camera.
  Vec2 GetWorldSpaceUIposition(Vec3 position) const;

  Ref<CharacterLiving> living;  // the local character's survival needs, looked up while missing
  Ref<RectTransform> Canvas;    // the HUD root rectangle
  Ref<ValueBar> HPbar;
  Ref<ValueBar> FoodBar;
  Ref<ValueBar> WaterBar;
  Ref<GUIIStockItemLoader> SecondItemLoader;  // the grid of a second inventory
  Ref<GameObject> OptionsButton;  // the pause menu's Options: shown only when an "Options" page exists
  Ref<Image> ImageDrag;                        // the one shared drag icon
  Ref<Text> AmmoText;  // the first-person equipment's Info
  Ref<Text> Info;      // the floating information text
  Ref<RectTransform> InfoKey;  // the interaction key's badge beside it (a child of Info)
  bool isShowinfo = false;
  double timeInfo = 0;  // time of the last request

 protected:
  // The HUD starts with no panel open: it closes its first page instead of opening it. The Options
  // button shows when there is an "Options" page.
  void OnCreated() override;
};

}  // namespace morkel
