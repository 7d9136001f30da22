// chat_log.cpp: the chat's received lines.
#include "game/network/chat_log.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(ChatLog);

void ChatLog::AddLog(const std::string& text) {
  Log += "\n" + text;
  timeTemp = Time::Now();
  showLog = true;
}

}  // namespace morkel
