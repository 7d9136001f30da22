// game_menu_canvas.h: the buttons of a canvas pause menu: resume (capture the pointer again) and
// disconnect (end the session, free the pointer); both hide the menu's own object.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class GameMenuCanvas : public Component {
  MORKEL_COMPONENT(GameMenuCanvas, Component)
 public:
  void Resume();
  void Disconnect();
};

}  // namespace morkel
