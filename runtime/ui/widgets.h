// widgets.h: the interactive canvas widgets: buttons and input fields.
#pragma once

#include "runtime/ui/canvas.h"
#include "runtime/ui/ui_events.h"

#include <string>

namespace morkel {

// A clickable widget. It tints its target graphic (its own object's graphic unless "targetGraphic"
// says otherwise) by its state: disabled, pressed, highlighted (pointer over it) or normal.
// Fields "interactable", "targetGraphic", "normalColor", "highlightedColor", "pressedColor",
// "disabledColor", "onClick" (persistent calls, see ui_events.h).
class Button : public Component,
               public IPointerEnterHandler,
               public IPointerExitHandler,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
  MORKEL_COMPONENT(Button, Component)
 public:
  UIEvent<>& OnClick() { return onClick_; }
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool interactable) { interactable_ = interactable; }
  // Interactable, and no canvas group above turns interaction off.
  bool IsInteractable() const;
  Graphic* TargetGraphic() const { return targetGraphic_.Get(); }
  void SetTargetGraphic(Graphic* graphic) { targetGraphic_ = graphic; }
  // Runs the click as a pointer click would (for bots and keyboard shortcuts); false when not interactable.
  bool Press();

  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;
  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerClick(PointerEventData& eventData) override;
  void Awake() override;
  void OnDisable() override;
  void LateUpdate() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  void ApplyTint();

  bool interactable_ = true;
  Ref<Graphic> targetGraphic_;
  Color normalColor_ = Color::White();
  Color highlightedColor_{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor_{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor_{0.78f, 0.78f, 0.78f, 0.5f};
  UIEvent<> onClick_;
  Transient<bool> hovered_;
  Transient<bool> pressed_;
};

enum class ContentType {
  Standard = 0, IntegerNumber = 1, DecimalNumber = 2, Alphanumeric = 3, Name = 4, EmailAddress = 5,
  Password = 6, Pin = 7,
};

// A one-line text entry. A press on it selects it for editing; while selected it takes the frame's typed
// text, Backspace, and Return or Escape (which end the edit); a press elsewhere also ends the edit. The
// text shows in its "textComponent" (masked with '*' for Password and Pin) and "placeholder" shows while
// the text is empty. "characterLimit" 0 means none; characters the content type does not allow are
// dropped. OnValueChanged gets the new text on every change (typed or set); OnEndEdit gets the text
// when editing ends.
// Fields "text", "characterLimit", "contentType" ("standard", "integerNumber", "decimalNumber",
// "alphanumeric", "name", "emailAddress", "password", "pin"), "interactable", "textComponent",
// "placeholder", "onValueChanged", "onEndEdit".
class InputField : public Component, public IPointerDownHandler, public ISelectHandler, public IDeselectHandler {
  MORKEL_COMPONENT(InputField, Component)
 public:
  const std::string& GetText() const { return text_; }
  // Sets the text (cut to the limit); OnValueChanged runs when it changed.
  void SetText(std::string text);
  ContentType GetContentType() const { return contentType_; }
  void SetContentType(ContentType type) { contentType_ = type; }
  int CharacterLimit() const { return characterLimit_; }
  void SetCharacterLimit(int limit) { characterLimit_ = limit; }
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool interactable) { interactable_ = interactable; }
  bool IsFocused() const { return *focused_; }
  // The text as its text component shows it.
  std::string DisplayText() const;
  Text* TextComponent() const { return textComponent_.Get(); }
  void SetTextComponent(Text* text) { textComponent_ = text; }
  Graphic* Placeholder() const { return placeholder_.Get(); }
  void SetPlaceholder(Graphic* placeholder) { placeholder_ = placeholder; }
  UIEvent<std::string>& OnValueChanged() { return onValueChanged_; }
  UIEvent<std::string>& OnEndEdit() { return onEndEdit_; }

  // Starts or ends editing (selecting it in the canvas system).
  void ActivateInputField();
  void DeactivateInputField();
  // Appends what a user typed, filtered as the content type says (tests and bots).
  void Type(std::string_view text);

  void OnPointerDown(PointerEventData& eventData) override;
  void OnSelect() override;
  void OnDeselect() override;
  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  // Whether `character` may follow `text` (of `length` characters).
  bool Accepts(char32_t character, const std::string& text, size_t length) const;
  void ShowText();

  std::string text_;
  int characterLimit_ = 0;
  ContentType contentType_ = ContentType::Standard;
  bool interactable_ = true;
  Ref<Text> textComponent_;
  Ref<Graphic> placeholder_;
  UIEvent<std::string> onValueChanged_;
  UIEvent<std::string> onEndEdit_;
  Transient<bool> focused_;
};

}  // namespace morkel
