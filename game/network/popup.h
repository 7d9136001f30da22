// popup.h: the main menu's prompts: a message popup with up to two actions, and the password prompt
// of private matches.
#pragma once

#include "runtime/core/core.h"

#include <functional>
#include <string>

namespace morkel {

class Popup;

// The password prompt: an input field whose text it follows; OK and Close run the popup's actions.
class PopUpPassword : public Component {
  MORKEL_COMPONENT(PopUpPassword, Component)
 public:
  void Start() override;
  // Each time it is shown its text is cleared.
  void OnEnable() override;
  void VisitFields(FieldVisitor& v) override;

  void SetPassword(const std::string& input) { Password = input; }
  void Ok();
  void Close();

  Ref<GameObject> ServerNameText;  // the (masked) password input field
  std::string Password;
  Ref<Popup> popup;

 private:
  Popup* Owner();
};

class Popup : public Component {
  MORKEL_COMPONENT(Popup, Component)
 public:
  using Action = std::function<void()>;

  void Start() override;
  void VisitFields(FieldVisitor& v) override;

  void ShowPopup(const std::string& text);
  void ShowPopupPassword();
  void Asking(const std::string& header, Action callBack1, Action callBack2);
  void AskingPassword(const std::string& header, Action callBack1, Action callBack2);
  // Each runs its pending action (if any) and then clears both.
  void Option1();
  void Option2();

  std::string TypedPassword() const;
  void HidePassword();
  const std::string& Message() const { return message_; }

  Ref<GameObject> PopupObject;
  Ref<PopUpPassword> PopupPasswordObject;

 private:
  void Run(Action& chosen);

  Action callBack1Tmp;
  Action callBack2Tmp;
  std::string message_;
};

}  // namespace morkel
