// chat_log.h: the in-game text chat of the session object (its box and input come with the chat).
#pragma once

#include "runtime/core/core.h"

#include <string>

namespace morkel {

class ChatLog : public Component {
  MORKEL_COMPONENT(ChatLog, Component)
 public:
  void Clear() { Text.clear(); }
  std::string Text;
};

}  // namespace morkel
