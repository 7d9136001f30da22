// environment_manager.cpp: registration of EnvironmentManager.
#include "game/environment/environment_manager.h"

namespace morkel {
MORKEL_REGISTER_COMPONENT(EnvironmentManager);
}  // namespace morkel
