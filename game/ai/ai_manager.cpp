// ai_manager.cpp: registration of the AI manager.
#include "game/ai/ai_manager.h"

namespace morkel {
MORKEL_REGISTER_COMPONENT(AIManager);
}  // namespace morkel
