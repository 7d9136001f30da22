// chat_log.cpp: the chat's received lines and the server's relay rules.
#include "game/network/chat_log.h"

#include "game/network/players_manager.h"

namespace morkel {

// Keeps the received chat lines as one text with a visibility timer and, on the server, turns a
// client's line into the one to relay. AddLog and SetActiveChat start a visible period through
// timeTemp and showLog, and Update ends it. RelayedLine cleans the typed text, charges the
// sender's budget and rebuilds the line, without adding it to the kept ones.
MORKEL_REGISTER_COMPONENT(ChatLog);

namespace {

// In UTF-8 the bytes after a character's first have the form 10xxxxxx, so a two-byte letter such
// as C3 A9 counts once.
bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// `text` without "<", ">" and control characters, cut to `maxLength` characters.
std::string CleanTyped(const std::string& text, size_t maxLength) {
  std::string clean;
  size_t characters = 0;
  for (char byte : text) {
    if (byte == '<' || byte == '>' || (static_cast<unsigned char>(byte) < 0x20) || byte == 0x7F) continue;
    // The count rises only at a starting byte, so the cut falls between characters: with a limit
    // of 200, the 201st start ends the loop after the 200th is complete. Removed characters are
    // not counted.
    if (StartsCharacter(byte) && ++characters > maxLength) break;
    clean += byte;
  }
  return clean;
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

std::string ChatLog::ComposeLine(const std::string& playerName, const std::string& typed) {
  return kNameStart + playerName + kNameEnd + typed;
}

std::string ChatLog::TypedText(const std::string& line) {
  const std::string start = kNameStart, end = kNameEnd;
  if (line.rfind(start, 0) != 0) return line;
  const size_t at = line.find(end);
  return at == std::string::npos ? line : line.substr(at + end.size());
}

void ChatLog::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("TextColor", TextColor);
  v.Field("ShowTextDuration", ShowTextDuration);
}

void ChatLog::Update() {
  const double now = Time::Now();
  // While the field is open the period restarts on each update, so the full duration runs from its
  // closing.
  if (ActiveChat) timeTemp = now;
  if (showLog && now >= timeTemp + ShowTextDuration) showLog = false;
}

void ChatLog::AddLog(const std::string& text) {
  lines_->push_back(text);
  while (lines_->size() > kKeptLines) lines_->pop_front();
  Log.clear();
  for (const std::string& line : *lines_) Log += "\n" + line;
  timeTemp = Time::Now();
  showLog = true;
}

void ChatLog::Clear() {
  Log.clear();
  lines_->clear();
}

void ChatLog::SetActiveChat(bool active) {
  if (active && !ActiveChat) {
    timeTemp = Time::Now();
    showLog = true;
  }
  ActiveChat = active;
}

std::string ChatLog::RelayedLine(uint32_t senderKey, const std::string& senderName, const std::string& line) {
  const std::string typed = CleanTyped(TypedText(line), kMaxTypedLength);
  // Blank lines leave before Take, so they use up none of the sender's budget.
  if (IsBlank(typed)) return "";
  const double now = Time::Now();
  if (!(*budgets_)[senderKey].Take(now, kLinesPerSecond, kLineBurst)) {
    // The time of the next warning is shared by all senders, so a drop from a second sender within
    // the same second is not logged.
    if (now >= *nextDropLogAt_) {
      *nextDropLogAt_ = now + 1;
      LogWarning("chat: lines from '" + senderName + "' dropped: too many a second");
    }
    return "";
  }
  return ComposeLine(PlayersManager::CleanText(senderName), typed);
}

}  // namespace morkel
