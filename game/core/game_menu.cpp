// game_menu.cpp: the immediate-mode pause menu.
#include "game/core/game_menu.h"

#include "game/character/mouse_lock.h"
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/core/style_manager.h"
#include "runtime/input/input.h"

namespace morkel {

// Flips a pause menu on Escape and draws it while Toggle is set. Update keeps the pointer lock in
// step with Toggle, and the buttons act from within OnGUI as they are drawn. Disconnect leaves
// Toggle as it is.
MORKEL_REGISTER_COMPONENT(GameMenu);

void GameMenu::VisitFields(FieldVisitor& v) {
  v.Field("skin", skin);
  v.Field("BG", BG);
  v.Field("Toggle", Toggle);
}

void GameMenu::Update() {
  if (!Runtime::Current().GetInput().GetKeyDown(KeyCode::Escape)) return;
  bool wasOpen = Toggle;
  Toggle = !Toggle;
  // The old state is the new lock: a menu that was open has just closed, so the pointer is
  // captured.
  MouseLock::SetMouseLocked(wasOpen);
}

void GameMenu::OnGUI() {
  if (!Toggle) return;
  if (GUISkinAsset* own = skin.Get()) GUI::SetSkin(own);
  const int width = GUI::ScreenWidth(), height = GUI::ScreenHeight();
  if (!BG.empty()) {
    if (!*background_) *background_ = LoadGuiPicture(BG);
    GUI::DrawTexture(Rect(0, 0, static_cast<float>(width), static_cast<float>(height)), *background_);
  }
  // The halving is done in integers to keep whole pixels: a width of 1281 gives 640 - 130 = 510.
  const float left = static_cast<float>(width / 2) - kButtonWidth / 2;
  const float middle = static_cast<float>(height / 2);
  if (GUI::Button(Rect(left, middle - 80, kButtonWidth, kButtonHeight), "Resume")) {
    Toggle = false;
    MouseLock::SetMouseLocked(true);
  }
  if (GUI::Button(Rect(left, middle - 20, kButtonWidth, kButtonHeight), "Disconnect")) {
    if (GameManager* game = Morkel::gameManager()) game->QuitGame();
    MouseLock::SetMouseLocked(false);
  }
  // Works on a copy of the label style, so the skin's own labels keep their look.
  GUIStyle title = GUI::Skin().label;
  title.fontSize = 50;
  title.alignment = TextAnchor::MiddleCenter;
  title.normal.textColor = Color::White();
  GUI::Label(Rect(0, middle - 180, static_cast<float>(width), 30), "Main menu", title);
  // Puts the skin back so later GUI code is not drawn with this one. The cast gives the null a
  // type, as SetSkin is also called with a GUISkinAsset.
  if (skin.Get()) GUI::SetSkin(static_cast<GUISkin*>(nullptr));
}

}  // namespace morkel
