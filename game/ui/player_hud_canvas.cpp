// player_hud_canvas.cpp: the HUD's frame step, its hot keys, and the information text over world objects.
#include "game/ui/player_hud_canvas.h"

#include "game/character/character_inventory.h"
#include "game/character/character_living.h"
#include "game/character/character_system.h"
#include "game/character/mouse_lock.h"
#include "game/core/morkel.h"
#include "game/items/item_data.h"
#include "game/network/player_manager.h"
#include "game/ui/gui_item_loader.h"
#include "game/ui/value_bar.h"
#include "runtime/input/input.h"
#include "runtime/render/camera.h"
#include "runtime/ui/text_layout.h"

namespace morkel {

// Runs the in-game HUD on top of the panel manager it inherits from. Update follows the local
// character: while it lives, the hot keys run, the bars and ammunition text are copied from its
// components, and the mouse lock is derived from the panels that are active. World objects ask for
// a floating text through ShowInfo, which stamps the time, and Update hides the text once the
// requests stop. The second inventory pairs a grid with the trade panel, so both are changed
// together.
MORKEL_REGISTER_COMPONENT(PlayerHUDCanvas, Receive("ShowInfo", &PlayerHUDCanvas::ShowInfoMessage),
                          Receive("Quit", &PlayerHUDCanvas::Quit),
                          Receive("CloseSecondInventory", &PlayerHUDCanvas::CloseSecondInventory));

void PlayerHUDCanvas::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Canvas", Canvas);
  v.Field("HPbar", HPbar);
  v.Field("FoodBar", FoodBar);
  v.Field("WaterBar", WaterBar);
  v.Field("AmmoText", AmmoText);
  v.Field("Info", Info);
  v.Field("InfoKey", InfoKey);
  v.Field("SecondItemLoader", SecondItemLoader);
  v.Field("ImageDrag", ImageDrag);
  v.Field("OptionsButton", OptionsButton);
}

CharacterInventory* PlayerHUDCanvas::LocalInventory() {
  PlayerManager* players = Morkel::playerManager();
  CharacterSystem* character = players ? players->PlayingCharacter.Get() : nullptr;
  return character ? character->inventory.Get() : nullptr;
}

void PlayerHUDCanvas::OpenSecondInventory(CharacterInventory* inventory, const std::string& type) {
  // The open panel wins over the argument: a call for a different inventory also just closes it,
  // and a further call is needed to show the new one. A panel still playing its closing animation
  // counts as open.
  if (IsPanelOpened(kTradePanel)) {
    CloseSecondInventory();
    return;
  }
  if (GUIIStockItemLoader* grid = SecondItemLoader.Get()) grid->OpenInventory(inventory, type);
  OpenPanelByName(kTradePanel);
  MouseLock::SetMouseLocked(false);
}

void PlayerHUDCanvas::CloseSecondInventory() {
  // The mouse is locked again only if the panel was really open, so a stray call leaves the
  // pointer alone. The grid is emptied either way and keeps its container kind.
  if (IsPanelOpened(kTradePanel)) {
    ClosePanelByName(kTradePanel);
    MouseLock::SetMouseLocked(true);
  }
  if (GUIIStockItemLoader* grid = SecondItemLoader.Get()) grid->OpenInventory(nullptr, grid->Type);
}

bool PlayerHUDCanvas::ShowsSecondInventory(const CharacterInventory* inventory) const {
  const GUIIStockItemLoader* grid = SecondItemLoader.Get();
  return !grid || grid->currentInventory.Get() == inventory;
}

void PlayerHUDCanvas::Quit() { Runtime::Current().Quit(); }

void PlayerHUDCanvas::OnCreated() {
  // ClosePanel also clears currentPanel, so the first hot key opens its panel without a way back
  // to this page.
  if (!Pages.empty()) ClosePanel(Pages.front().Get());
  GameObject* options = OptionsButton.Get();
  if (options && !FindPanel("Options")) {
    // The menu without the button: its panel loses the button's row (the button and the gap above).
    GameObject* menu = options->Parent();
    RectTransform* panel = menu ? menu->GetComponent<RectTransform>() : nullptr;
    RectTransform* button = options->GetComponent<RectTransform>();
    // A panel 300 high with a button 40 high shrinks to 300 - 40 - 10 = 250.
    if (panel && button) panel->SetHeight(panel->Height() - button->Height() - kMenuGap);
  }
  if (options) options->SetActive(FindPanel("Options") != nullptr);
}

void PlayerHUDCanvas::Update() {
  PlayerManager* manager = Morkel::playerManager();
  if (!manager || !Canvas) return;
  CharacterSystem* character = manager->PlayingCharacter.Get();
  if (!character || !character->IsAlive) {
    // Forgetting the needs here makes the next living character look up its own at the end of this
    // method, instead of feeding the bars from the previous one.
    living = nullptr;
    Canvas->GetGameObject().SetActive(false);
  } else {
    Canvas->GetGameObject().SetActive(true);
    InputController();
    // Health needs only its bar; a character without survival needs still shows it.
    if (HPbar) {
      HPbar->Value = character->HP;
      HPbar->ValueMax = character->HPmax;
    }
    if (CharacterLiving* needs = living.Get()) {
      if (FoodBar) {
        FoodBar->Value = needs->Hungry;
        FoodBar->ValueMax = needs->HungryMax;
      }
      if (WaterBar) {
        WaterBar->Value = needs->Water;
        WaterBar->ValueMax = needs->WaterMax;
      }
    }
    CharacterInventory* inventory = character->inventory.Get();
    if (AmmoText && inventory && inventory->FPSEquipment) AmmoText->SetText(inventory->FPSEquipment->Info);
    // Looked up after the bars are filled, so food and water start to follow a new character one
    // Update later. A character without the component is simply asked again next time.
    if (!living) living = character->GetComponent<CharacterLiving>();
  }
  if (Info) {
    // The flag is applied before its age is tested, so a request is shown by at least one Update
    // even when a frame lasts longer than kInfoDuration. Requested at 10.00, the text is still
    // shown by an Update at 10.12, which clears the flag, and the following one hides it.
    Info->GetGameObject().SetActive(isShowinfo);
    if (Time::Now() >= timeInfo + kInfoDuration) isShowinfo = false;
  }
}

void PlayerHUDCanvas::InputController() {
  Runtime& runtime = Runtime::Current();
  Input& input = runtime.GetInput();
  if (!TextFieldHasFocus(runtime)) {
    // TogglePanelByName returns true when it opened the panel, hence the negation: opened means
    // unlocked. Opening one panel closes the others.
    if (input.GetKeyDown(KeyCode::E)) MouseLock::SetMouseLocked(!TogglePanelByName("Inventory"));
    if (input.GetKeyDown(KeyCode::Escape)) MouseLock::SetMouseLocked(!TogglePanelByName("InGameMenu"));
    if (input.GetKeyDown(KeyCode::Tab)) TogglePanelByName("Scoreboard");
  }
  bool pointerNeeded = IsPanelOpened("InGameMenu") || IsPanelOpened("Inventory") || IsPanelOpened("Craft") ||
                       IsPanelOpened("InventoryTrade") || IsPanelOpened("Options");
  // This has the last word on the lock in each pass, over the key handling above. It goes by
  // active objects, so a panel still playing its closing animation keeps the pointer free until it
  // is deactivated.
  MouseLock::SetMouseLocked(!pointerNeeded);
}

void PlayerHUDCanvas::ShowInfo(const std::string& info, Vec3 position) {
  if (!Info) return;
  // A point behind the camera would still project to a place on the screen, so depth is tested
  // first. Without a main camera the test is skipped and the text is placed from (0, 0).
  if (Camera* camera = Camera::Main(); camera && camera->WorldToViewportPoint(position).z <= 0) return;
  if (IsPanelOpened("InGameMenu") || IsPanelOpened("Inventory") || IsPanelOpened("Craft") ||
      IsPanelOpened("InventoryTrade"))
    return;
  isShowinfo = true;
  Info->GetGameObject().SetActive(true);
  Info->GetRectTransform().SetAnchoredPosition(GetWorldSpaceUIposition(position) + Vec2(0, kInfoRaise));
  Info->SetText(info);
  if (RectTransform* key = InfoKey.Get()) {
    // Left of the widest line of the (centred) text, whatever its length.
    TextSpec spec{.fontSize = static_cast<float>(Info->FontSize()), .fontStyle = FontStyle::Bold};
    float width = MeasureText(info, spec).x;
    // The text is centred, so its left edge lies half its width from the middle: a text 200 wide
    // puts the key at -100 - 12 = -112.
    key->SetAnchoredPosition({-width / 2 - 12, 0});
  }
  // Repeated requests renew this time, which keeps the text up while a caller goes on asking.
  timeInfo = Time::Now();
}

void PlayerHUDCanvas::ShowInfoMessage(HudInfo info) { ShowInfo(info.text, info.position); }

Vec2 PlayerHUDCanvas::GetWorldSpaceUIposition(Vec3 position) const {
  Camera* camera = Camera::Main();
  if (!camera) return {0, 0};
  Vec3 viewport = camera->WorldToViewportPoint(position);
  Vec2 size = Canvas ? Canvas->Size() : Vec2{0, 0};
  // Viewport (0.75, 0.5) on a 1920 x 1080 Canvas gives (1440 - 960, 540 - 540) = (480, 0). Without
  // a Canvas the size is zero and so is the result.
  return {viewport.x * size.x - size.x / 2, viewport.y * size.y - size.y / 2};
}

}  // namespace morkel
