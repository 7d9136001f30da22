// ui_guns.cpp: registration of UIGuns.
#include "game/environment/ui_guns.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(UIGuns);

}  // namespace morkel
