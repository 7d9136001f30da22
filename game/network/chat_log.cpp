// chat_log.cpp: registration of the chat log.
#include "game/network/chat_log.h"

namespace morkel {
MORKEL_REGISTER_COMPONENT(ChatLog);
}  // namespace morkel
