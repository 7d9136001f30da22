// chat_log.h: the in-game text chat of the session object: the lines every machine has received (its
// box and input come with the chat screen).
#pragma once

#include "runtime/core/core.h"

#include <string>

namespace morkel {

class ChatLog : public Component {
  MORKEL_COMPONENT(ChatLog, Component)
 public:
  // Appends a received line after a line break; the log shows again. Lines are kept until Clear().
  void AddLog(const std::string& text);
  void Clear() { Log.clear(); }

  std::string Log;
  double timeTemp = 0;  // when the log was last shown
  bool showLog = false;
};

}  // namespace morkel
