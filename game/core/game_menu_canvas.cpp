// game_menu_canvas.cpp: the canvas pause menu's buttons.
#include "game/core/game_menu_canvas.h"

#include "game/character/mouse_lock.h"
#include "game/core/game_manager.h"
#include "game/core/morkel.h"

namespace morkel {

// Answers the Resume and Disconnect messages by setting the pointer lock and then switching off
// its own object; without a game manager, Disconnect still frees the pointer and hides the menu.
MORKEL_REGISTER_COMPONENT(GameMenuCanvas, Receive("Resume", &GameMenuCanvas::Resume),
                          Receive("Disconnect", &GameMenuCanvas::Disconnect));

void GameMenuCanvas::Resume() {
  MouseLock::SetMouseLocked(true);
  GetGameObject().SetActive(false);
}

void GameMenuCanvas::Disconnect() {
  if (GameManager* game = Morkel::gameManager()) game->QuitGame();
  MouseLock::SetMouseLocked(false);
  GetGameObject().SetActive(false);
}

}  // namespace morkel
