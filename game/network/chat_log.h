// chat_log.h: the in-game text chat of the session object: the lines every machine has received, when
// the box shows them, and the server's rules for what it relays.
//
// A line travels as the sending character's CmdSendMessage and comes back to every machine, the
// sender's included, as RpcGotMessage, which calls AddLog. The client builds the line as
// "<color=yellow>" + its player name + " : </color>" + the typed text; the server trusts only the typed
// text (RelayedLine): it rebuilds the prefix from the sending character's own name, so no one speaks as
// another, removes "<" and ">" from what was typed, bounds it, drops empty lines and holds each sender
// to a few lines a second.
//
// The box and its input field are the HUD's (GUIChatBox); this component keeps what they show.
#pragma once

#include "game/core/command_budget.h"
#include "runtime/core/core.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace morkel {

class ChatLog : public Component {
  MORKEL_COMPONENT(ChatLog, Component)
 public:
  static constexpr const char* kNameStart = "<color=yellow>";
  static constexpr const char* kNameEnd = " : </color>";
  static constexpr size_t kMaxTypedLength = 200;  // characters of the typed text the server relays
  static constexpr size_t kKeptLines = 100;       // lines every machine keeps (the box shows the newest)
  static constexpr double kLinesPerSecond = 2;    // a sender's steady rate...
  static constexpr double kLineBurst = 4;         // ...and the lines it may send at once

  // The line as its sender's machine builds it.
  static std::string ComposeLine(const std::string& playerName, const std::string& typed);
  // The typed text of a line: what follows the first kNameEnd when it starts with kNameStart, else the
  // whole line.
  static std::string TypedText(const std::string& line);

  void VisitFields(FieldVisitor& v) override;
  // Hides the log ShowTextDuration seconds after the last line or activity (never while the field is
  // open).
  void Update() override;

  // Appends a received line after a line break; the log shows again. The oldest lines go past
  // kKeptLines.
  void AddLog(const std::string& text);
  void Clear();
  // Server: the line to relay for `line` from the character `senderKey` named `senderName`, or "" when it
  // is dropped (empty, or over the sender's rate: logged at most once a second).
  std::string RelayedLine(uint32_t senderKey, const std::string& senderName, const std::string& line);
  // The field opened or closed: opening shows the log.
  void SetActiveChat(bool active);

  std::string Log;  // the kept lines, each after a line break
  Color TextColor = Color(1, 1, 1, 1);
  bool ActiveChat = false;
  float ShowTextDuration = 5;
  double timeTemp = 0;  // start of the current visible period
  bool showLog = false;

 private:
  Transient<std::deque<std::string>> lines_;
  Transient<std::map<uint32_t, CommandBudget>> budgets_;
  Transient<double> nextDropLogAt_;
};

}  // namespace morkel
