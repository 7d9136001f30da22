// widgets.cpp: buttons (state tint, click event) and input fields (selection, typing, masking,
// value-changed and end-edit events).
#include "runtime/ui/widgets.h"

#include "runtime/core/registry.h"
#include "runtime/ui/ui_fields.h"
#include "runtime/input/input.h"
#include "runtime/ui/gui.h"
#include "runtime/ui/gui_state.h"

#include <cctype>

namespace morkel {
namespace {

// Implements a clickable button and a one-line text field as canvas components driven by pointer
// and selection events. The button records hover and press flags, derives one tint from them and
// the interactable state, and runs its click event from a pointer click or from Press. The field
// takes focus in OnSelect, and while focused its Update feeds Backspace and typed text through
// SetText, which stores the text, shows it and raises the change event. OnDeselect ends the edit
// and raises the end event once for each focus.
RectTransform& EnsureRect(Component& component) {
  if (RectTransform* rect = component.GetComponent<RectTransform>()) return *rect;
  return component.GetGameObject().AddComponent<RectTransform>();
}

constexpr std::array<const char*, 8> kContentTypeNames{"standard", "integerNumber", "decimalNumber", "alphanumeric",
                                                       "name", "emailAddress", "password", "pin"};

bool IsAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Letters of Latin-1 and beyond count as letters in names (accented names are common).
bool IsLetter(char32_t c) { return IsAsciiLetter(c) || (c >= 0xC0 && c != 0xD7 && c != 0xF7); }

}  // namespace

// ---------------- Button ----------------

bool Button::IsInteractable() const { return interactable_ && CanvasGroup::AllowsInteraction(GetGameObject()); }

bool Button::Press() {
  // A call from code can arrive while the button is disabled or hidden, so the active state is
  // checked here as well.
  if (!IsActiveAndEnabled() || !IsInteractable()) return false;
  onClick_.Invoke(*this, "OnClick");
  return true;
}

void Button::OnPointerEnter(PointerEventData&) {
  *hovered_ = true;
  ApplyTint();
}

void Button::OnPointerExit(PointerEventData&) {
  *hovered_ = false;
  ApplyTint();
}

void Button::OnPointerDown(PointerEventData& eventData) {
  if (eventData.button != 0) return;
  *pressed_ = true;
  ApplyTint();
}

void Button::OnPointerUp(PointerEventData&) {
  *pressed_ = false;
  ApplyTint();
}

void Button::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button != 0 || !IsInteractable()) return;
  onClick_.Invoke(*this, "OnClick");
}

void Button::Awake() {
  EnsureRect(*this);
  // A graphic already chosen by content or code wins; the object's own is only the fallback.
  if (!targetGraphic_) targetGraphic_ = GetComponent<Graphic>();
  ApplyTint();
}

// Clears both flags so that a button hidden under the pointer does not come back highlighted or
// pressed.
void Button::OnDisable() {
  *hovered_ = false;
  *pressed_ = false;
  if (Graphic* graphic = targetGraphic_.Get()) graphic->SetTint(Color::White());
}

void Button::LateUpdate() {
  // Where no GUI frame runs (a dedicated host) nobody sees the tint.
  Runtime* runtime = GetGameObject().GetRuntime();
  if (Gui* gui = runtime ? runtime->FindService<Gui>() : nullptr; gui && !gui->Enabled()) return;
  // Reapplied every frame because SetInteractable, or a canvas group above, can change the state
  // without a pointer event reaching this button.
  ApplyTint();
}

void Button::ApplyTint() {
  Graphic* graphic = targetGraphic_.Get();
  if (!graphic) return;
  // The first match wins, so disabled hides the other states. The pressed colour needs the pointer
  // over the button as well: sliding off while holding shows the normal colour, and sliding back
  // shows pressed again.
  Color tint = !IsInteractable() ? disabledColor_
               : *pressed_ && *hovered_ ? pressedColor_
               : *hovered_ ? highlightedColor_
                           : normalColor_;
  graphic->SetTint(tint);
}

void Button::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("interactable", interactable_);
  v.Field("targetGraphic", targetGraphic_);
  v.Field("normalColor", normalColor_);
  v.Field("highlightedColor", highlightedColor_);
  v.Field("pressedColor", pressedColor_);
  v.Field("disabledColor", disabledColor_);
  v.Field("onClick", onClick_.Persistent());
}

MORKEL_REGISTER_COMPONENT(Button);

// ---------------- InputField ----------------

void InputField::SetText(std::string text) {
  if (characterLimit_ > 0) {
    // The limit counts code points, not bytes, so a cut never splits a character: with a limit of
    // 3, "héllo" becomes "hél", which is four bytes.
    std::vector<char32_t> characters = DecodeUtf8(text);
    if (characters.size() > static_cast<size_t>(characterLimit_)) {
      std::string cut;
      for (size_t i = 0; i < static_cast<size_t>(characterLimit_); ++i) cut += EncodeUtf8(characters[i]);
      text = std::move(cut);
    }
  }
  // Setting the same text again raises no event, which also stops a change handler that sets the
  // text it was just given from looping.
  if (text == text_) return;
  text_ = std::move(text);
  ShowText();
  onValueChanged_.Invoke(*this, "OnValueChanged", text_);
}

std::string InputField::DisplayText() const {
  if (contentType_ == ContentType::Password || contentType_ == ContentType::Pin)
    return std::string(CodePointCount(text_), '*');
  return text_;
}

bool InputField::Accepts(char32_t c, const std::string& text, size_t position) const {
  switch (contentType_) {
    case ContentType::Standard:
    case ContentType::Password:
      return true;
    case ContentType::IntegerNumber:
      // The position is the number of characters before this one, so a minus sign is accepted only
      // at the start.
      return IsAsciiDigit(c) || (c == '-' && position == 0);
    case ContentType::DecimalNumber:
      return IsAsciiDigit(c) || (c == '-' && position == 0) || (c == '.' && text.find('.') == std::string::npos);
    case ContentType::Alphanumeric:
      return IsAsciiDigit(c) || IsAsciiLetter(c);
    case ContentType::Name:
      return IsLetter(c) || c == ' ' || c == '\'' || c == '-';
    case ContentType::EmailAddress:
      // The range check must come before the cast: narrowed to one byte, U+0140 would turn into
      // 0x40 and pass as '@'.
      return IsAsciiDigit(c) || IsAsciiLetter(c) || (c < 0x80 && std::string_view("!#$%&'*+-/=?^_`{|}~.@").find(static_cast<char>(c)) != std::string_view::npos);
    case ContentType::Pin:
      return IsAsciiDigit(c);
  }
  return false;
}

// Works on a copy and calls SetText once, so a whole batch raises at most one change event. A
// refused character does not count towards the limit. In a decimal field that is empty, "1-2.3.4"
// becomes "12.34": the minus is not first and the second point is refused.
void InputField::Type(std::string_view typed) {
  std::string text = text_;
  size_t count = CodePointCount(text);
  for (char32_t c : DecodeUtf8(typed)) {
    // Control characters never enter the text; Update handles Backspace, Return and Escape as
    // keys.
    if (c < 0x20 || c == 0x7F) continue;
    if (characterLimit_ > 0 && count >= static_cast<size_t>(characterLimit_)) break;
    if (!Accepts(c, text, count)) continue;
    text += EncodeUtf8(c);
    ++count;
  }
  SetText(std::move(text));
}

void InputField::ActivateInputField() {
  if (!IsActiveAndEnabled()) return;
  // Only asks for the selection; the focus itself is set in OnSelect, which can still refuse it.
  if (Runtime* runtime = GetGameObject().GetRuntime()) runtime->Service<CanvasSystem>().SetSelected(&GetGameObject());
}

void InputField::DeactivateInputField() {
  Runtime* runtime = GetGameObject().GetRuntime();
  CanvasSystem* system = runtime ? runtime->FindService<CanvasSystem>() : nullptr;
  if (system && system->CurrentSelected() == &GetGameObject()) system->SetSelected(nullptr);
  // An object being hidden gets no deselect event; the edit still ends.
  OnDeselect();
}

void InputField::OnPointerDown(PointerEventData&) {}  // the press selects it (OnSelect); it also keeps the press here

void InputField::OnSelect() {
  if (!interactable_ || !CanvasGroup::AllowsInteraction(GetGameObject())) return;
  *focused_ = true;
  ShowText();
}

void InputField::OnDeselect() {
  // Lets DeactivateInputField call this directly even if clearing the selection has already done
  // so: the second call finds no focus and raises no second end event. The flag is cleared before
  // the event, so a handler sees the field as unfocused.
  if (!*focused_) return;
  *focused_ = false;
  ShowText();
  onEndEdit_.Invoke(*this, "OnEndEdit", text_);
}

void InputField::Awake() {
  EnsureRect(*this);
  ShowText();
}

void InputField::Update() {
  if (!*focused_) return;
  Input& input = GetGameObject().GetRuntime()->GetInput();
  // Backspace acts before the frame's typed text: with "ab", Backspace and "c" in one frame give
  // "ac". Return and Escape come last, so the end event includes text typed in that same frame.
  if (input.GetKeyDown(KeyCode::Backspace) && !text_.empty())
    SetText(text_.substr(0, PreviousBoundary(text_, text_.size())));
  if (!input.InputString().empty()) Type(input.InputString());
  if (input.GetKeyDown(KeyCode::Return) || input.GetKeyDown(KeyCode::Escape)) DeactivateInputField();
}

// Picks up changes made through setters that do not refresh the display, such as a new content
// type or text component.
void InputField::LateUpdate() { ShowText(); }

void InputField::OnDisable() {
  // An unfocused field leaves the canvas selection untouched.
  if (*focused_) DeactivateInputField();
}

void InputField::ShowText() {
  if (Text* text = textComponent_.Get()) {
    text->SetText(DisplayText());
    text->SetCaretVisible(*focused_);
  }
  // The placeholder depends only on the text being empty, so it stays visible in a focused field
  // until something is typed.
  if (Graphic* placeholder = placeholder_.Get()) placeholder->SetEnabled(text_.empty());
}

void InputField::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  // Visited as a plain member, without SetText's limit or change event; Awake then shows it.
  v.Field("text", text_);
  v.Field("characterLimit", characterLimit_);
  EnumField(v, "contentType", contentType_, kContentTypeNames);
  v.Field("interactable", interactable_);
  v.Field("textComponent", textComponent_);
  v.Field("placeholder", placeholder_);
  v.Field("onValueChanged", onValueChanged_.Persistent());
  v.Field("onEndEdit", onEndEdit_.Persistent());
}

MORKEL_REGISTER_COMPONENT(InputField);

}  // namespace morkel
