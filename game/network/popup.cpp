// popup.cpp: showing prompts and running their pending actions.
#include "game/network/popup.h"

namespace morkel {

// The password field sends its text as "SetPassword"; OK and Close buttons send "Ok" and "Close".
MORKEL_REGISTER_COMPONENT(PopUpPassword, Receive("SetPassword", &PopUpPassword::SetPassword),
                          Receive("Ok", &PopUpPassword::Ok), Receive("Close", &PopUpPassword::Close));
// The password prompt's Ok() and Close() call these same two methods, so both prompts share one
// pair of pending actions.
MORKEL_REGISTER_COMPONENT(Popup, Receive("Option1", &Popup::Option1), Receive("Option2", &Popup::Option2));

void PopUpPassword::VisitFields(FieldVisitor& v) {
  v.Field("ServerNameText", ServerNameText);
  v.Field("Password", Password);
}

void PopUpPassword::Start() { popup = FindObjectOfType<Popup>(); }

void PopUpPassword::OnEnable() { Password.clear(); }

// The popup found when this prompt started; a prompt used before its first frame looks it up now.
Popup* PopUpPassword::Owner() {
  if (!popup) popup = FindObjectOfType<Popup>();
  return popup.Get();
}

void PopUpPassword::Ok() {
  if (Popup* owner = Owner()) owner->Option1();
}

void PopUpPassword::Close() {
  if (Popup* owner = Owner()) owner->Option2();
}

void Popup::VisitFields(FieldVisitor& v) {
  v.Field("PopupObject", PopupObject);
  v.Field("PopupPasswordObject", PopupPasswordObject);
}

// Both prompts may be left active in the scene; they are hidden here until something asks.
void Popup::Start() {
  if (GameObject* message = PopupObject.Get()) message->SetActive(false);
  HidePassword();
}

void Popup::ShowPopup(const std::string& text) {
  message_ = text;
  if (GameObject* message = PopupObject.Get()) message->SetActive(true);
}

void Popup::ShowPopupPassword() {
  LogInfo("Showpassword");
  if (PopUpPassword* prompt = PopupPasswordObject.Get()) prompt->GetGameObject().SetActive(true);
}

// Replaces both pending actions, so a question still unanswered is dropped without running either
// of its own.
void Popup::Asking(const std::string& header, Action callBack1, Action callBack2) {
  ShowPopup(header);
  callBack1Tmp = std::move(callBack1);
  callBack2Tmp = std::move(callBack2);
}

void Popup::AskingPassword(const std::string&, Action callBack1, Action callBack2) {
  ShowPopupPassword();
  callBack1Tmp = std::move(callBack1);
  callBack2Tmp = std::move(callBack2);
}

// `chosen` is one of the two members cleared here, so it is moved out first. Clearing comes before
// the call because the action may itself call Asking(); clearing afterwards would wipe the new
// question's actions.
void Popup::Run(Action& chosen) {
  Action action = std::move(chosen);
  callBack1Tmp = nullptr;
  callBack2Tmp = nullptr;
  if (action) action();
}

void Popup::Option1() { Run(callBack1Tmp); }
void Popup::Option2() { Run(callBack2Tmp); }

// Still readable after the prompt is hidden, since the text is cleared when it is next enabled,
// not when it closes.
std::string Popup::TypedPassword() const {
  const PopUpPassword* prompt = PopupPasswordObject.Get();
  return prompt ? prompt->Password : "";
}

void Popup::HidePassword() {
  if (PopUpPassword* prompt = PopupPasswordObject.Get()) prompt->GetGameObject().SetActive(false);
}

}  // namespace morkel
