// gui_chat_box.cpp: the chat's box and its input field.
#include "game/ui/gui_chat_box.h"

#include "game/character/character_system.h"
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/network/chat_log.h"
#include "game/network/network_sync_object.h"
#include "game/network/player_manager.h"
#include "runtime/input/input.h"

#include <string>

namespace morkel {

MORKEL_REGISTER_COMPONENT(GUIChatBox);

namespace {

ChatLog* SessionChat() {
  NetworkSyncObject* session = Morkel::NetworkObject();
  return session ? session->chatLog.Get() : nullptr;
}

CharacterSystem* Playing() {
  PlayerManager* players = Morkel::playerManager();
  return players ? players->PlayingCharacter.Get() : nullptr;
}

// The last `count` lines of a log whose lines each follow a line break.
std::string NewestLines(const std::string& log, int count) {
  size_t at = log.size();
  for (int found = 0; found < count; ++found) {
    const size_t previous = at == 0 ? std::string::npos : log.rfind('\n', at - 1);
    if (previous == std::string::npos) return log.empty() ? log : log.substr(log[0] == '\n' ? 1 : 0);
    at = previous;
  }
  return log.substr(at + 1);
}

}  // namespace

void GUIChatBox::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("LogText", LogText);
  v.Field("Field", Field);
  v.Field("FieldRoot", FieldRoot);
}

void GUIChatBox::Start() {
  if (FieldRoot) FieldRoot->SetActive(false);
  if (LogText) LogText->SetEnabled(false);
}

void GUIChatBox::Close(ChatLog* chat) {
  if (InputField* field = Field.Get()) {
    field->SetText("");
    field->DeactivateInputField();
  }
  if (FieldRoot) FieldRoot->SetActive(false);
  if (chat) chat->SetActiveChat(false);
  editing_ = false;
}

void GUIChatBox::Send(ChatLog& chat) {
  CharacterSystem* character = Playing();
  InputField* field = Field.Get();
  const std::string typed = field ? field->GetText() : std::string();
  if (character && !typed.empty()) {
    GameManager* game = Morkel::gameManager();
    character->SendChatMessage(ChatLog::ComposeLine(game ? game->UserName : std::string(), typed));
  }
  Close(&chat);
}

void GUIChatBox::Update() {
  ChatLog* chat = SessionChat();
  if (!chat || !Playing()) {
    if (editing_ || (chat && chat->ActiveChat)) Close(chat);
    return;
  }
  Input& input = Runtime::Current().GetInput();
  if (input.GetKeyDown(KeyCode::Return)) {
    // The field may have ended its edit on this same Return already; its text is still there.
    if (editing_) {
      Send(*chat);
    } else if (Field && FieldRoot) {
      FieldRoot->SetActive(true);
      Field->SetText("");
      chat->SetActiveChat(true);
      openPending_ = true;
    }
  } else if (editing_ && Field && !Field->IsFocused()) {
    Close(chat);  // Escape, or a press elsewhere
  }
}

void GUIChatBox::LateUpdate() {
  // The field takes the focus after the frame's own Return has been read by everyone.
  if (openPending_ && Field) Field->ActivateInputField();
  openPending_ = false;
  editing_ = Field && Field->IsFocused();
  ChatLog* chat = SessionChat();
  Text* label = LogText.Get();
  if (!label) return;
  const bool show = chat && chat->showLog && Playing();
  label->SetEnabled(show);
  if (show) {
    label->SetColor(chat->TextColor);
    label->SetText(NewestLines(chat->Log, kShownLines));
  }
}

}  // namespace morkel
