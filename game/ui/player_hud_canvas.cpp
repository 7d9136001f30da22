// player_hud_canvas.cpp: registration of PlayerHUDCanvas.
#include "game/ui/player_hud_canvas.h"

namespace morkel {
MORKEL_REGISTER_COMPONENT(PlayerHUDCanvas);
}  // namespace morkel
