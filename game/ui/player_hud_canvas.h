// player_hud_canvas.h: the in-game HUD canvas (filled in with the HUD).
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class PlayerHUDCanvas : public Component {
  MORKEL_COMPONENT(PlayerHUDCanvas, Component)
};

}  // namespace morkel
