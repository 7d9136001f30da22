// input.cpp: the frame model of the input: pending and frame state, the touch-controls layer's
// names derived from keys and mouse, the on-screen joystick layer, and key names.
#include "runtime/input/input.h"

#include "runtime/core/log.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace morkel {

namespace {

// Turns input recorded at any moment into a state that holds still for a frame, and converts key
// codes to names and back. Keys, mouse, text and overrides are written to pending members.
// BeginFrame polls the back-end, takes the pending values over into the frame's members, and then
// has DeriveNames compute the named axes and buttons from them. RecordHeld and TakeFrame do this
// hand-over for keys, button overrides and the joystick layer's buttons alike.
struct KeyName {
  KeyCode key;
  std::string_view name;
};

// Searched by key in KeyCodeName and by name in KeyCodeFromName. Letters, digits, F keys and mouse
// buttons are missing because both functions compute those from their code ranges.
constexpr KeyName kKeyNames[] = {
    {KeyCode::None, "None"},
    {KeyCode::Backspace, "Backspace"},
    {KeyCode::Tab, "Tab"},
    {KeyCode::Return, "Return"},
    {KeyCode::Escape, "Escape"},
    {KeyCode::Space, "Space"},
    {KeyCode::Delete, "Delete"},
    {KeyCode::UpArrow, "UpArrow"},
    {KeyCode::DownArrow, "DownArrow"},
    {KeyCode::RightArrow, "RightArrow"},
    {KeyCode::LeftArrow, "LeftArrow"},
    {KeyCode::Insert, "Insert"},
    {KeyCode::Home, "Home"},
    {KeyCode::End, "End"},
    {KeyCode::PageUp, "PageUp"},
    {KeyCode::PageDown, "PageDown"},
    {KeyCode::RightShift, "RightShift"},
    {KeyCode::LeftShift, "LeftShift"},
    {KeyCode::RightControl, "RightControl"},
    {KeyCode::LeftControl, "LeftControl"},
    {KeyCode::RightAlt, "RightAlt"},
    {KeyCode::LeftAlt, "LeftAlt"},
};

// Folds only ASCII letters, whatever the locale. The size test comes first because std::equal
// would otherwise read past a shorter `b`.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// "F1".."F12", "Mouse0".."Mouse6", "Alpha0".."Alpha9": a prefix and a number in [0, count).
std::optional<int> NumberedName(std::string_view name, std::string_view prefix, int first, int count) {
  if (name.size() <= prefix.size() || !EqualsIgnoreCase(name.substr(0, prefix.size()), prefix)) return std::nullopt;
  std::string_view digits = name.substr(prefix.size());
  int number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The number must fill the whole rest, so "F5x" fails. With first 1 and count 12, "F12" passes
  // as 12 < 13 and returns 11, while "F0" and "F13" fail.
  if (error != std::errc() || end != digits.data() + digits.size() || number < first || number >= first + count)
    return std::nullopt;
  return number - first;
}

int Code(KeyCode key) { return static_cast<int>(key); }

}  // namespace

std::string KeyCodeName(KeyCode key) {
  const int code = Code(key);
  // Letter codes are lower-case ASCII, so 102 ('f') becomes "F".
  if (code >= Code(KeyCode::A) && code <= Code(KeyCode::Z)) return std::string(1, static_cast<char>(code - 'a' + 'A'));
  if (code >= Code(KeyCode::Alpha0) && code <= Code(KeyCode::Alpha9)) return std::string(1, static_cast<char>(code));
  // F1 is 282, so code 286 gives 286 - 282 + 1 = 5, "F5".
  if (code >= Code(KeyCode::F1) && code <= Code(KeyCode::F12)) return "F" + std::to_string(code - Code(KeyCode::F1) + 1);
  if (code >= Code(KeyCode::Mouse0) && code <= Code(KeyCode::Mouse6))
    return "Mouse" + std::to_string(code - Code(KeyCode::Mouse0));
  for (const KeyName& entry : kKeyNames)
    if (entry.key == key) return std::string(entry.name);
  // At least two digits, so that a code below 10 is never read back as a digit key.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", code);
  return buffer;
}

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
  // A single character is settled here: "5" is the digit key with code 53, not code 5, and "F" is
  // the letter, not a function key prefix.
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= 'a' && c <= 'z') return static_cast<KeyCode>(c);
    if (c >= 'A' && c <= 'Z') return static_cast<KeyCode>(c - 'A' + 'a');
    if (c >= '0' && c <= '9') return static_cast<KeyCode>(c);
    return std::nullopt;
  }
  if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    int code = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), code);
    // Too many digits make from_chars fail, which also gives no key. 329 is the highest number
    // accepted; a negative one cannot get here, since '-' is not a digit.
    if (error != std::errc() || end != name.data() + name.size() || code >= kKeyCodeLimit) return std::nullopt;
    return static_cast<KeyCode>(code);
  }
  for (const KeyName& entry : kKeyNames)
    if (EqualsIgnoreCase(entry.name, name)) return entry.key;
  // NumberedName returns an offset from the range's first code: "F5" gives 4 and 282 + 4 = 286;
  // "Alpha7" gives 48 + 7 = 55, the same key as "7".
  if (auto n = NumberedName(name, "F", 1, 12)) return static_cast<KeyCode>(Code(KeyCode::F1) + *n);
  if (auto n = NumberedName(name, "Mouse", 0, kMouseButtonCount)) return static_cast<KeyCode>(Code(KeyCode::Mouse0) + *n);
  if (auto n = NumberedName(name, "Alpha", 0, 10)) return static_cast<KeyCode>(Code(KeyCode::Alpha0) + *n);
  return std::nullopt;
}

namespace {

// Matches the exact name, case included, and gives -1 when there is none. For the binding tables
// the index also selects the entry in axes_, buttons_ and the override arrays, so these must keep
// the tables' order.
template <typename Row>
int IndexOf(const Row& rows, std::string_view name) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].name == name) return static_cast<int>(i);
  return -1;
}

// The named entry of a layer's list, or null; const-ness follows the list.
template <typename Items>
auto* FindByName(Items& items, std::string_view name) {
  auto found = std::find_if(items.begin(), items.end(), [name](const auto& item) { return item.name == name; });
  return found == items.end() ? nullptr : &*found;
}

// Records a held-state change into a pending state, keeping the edges seen since the last frame.
void RecordHeld(ButtonState& pending, bool down) {
  // A repeated report of the same state makes no new edge. A press and release between two frames
  // leaves held false with both down and up set.
  if (down == pending.held) return;
  pending.held = down;
  (down ? pending.down : pending.up) = true;
}

// The frame's state from the pending one; the pending state keeps only the held flag.
ButtonState TakeFrame(ButtonState& pending) {
  ButtonState frame = pending;
  // Without this reset a single press would count as pressed again in every later frame.
  pending.down = pending.up = false;
  return frame;
}

}  // namespace

bool IsAxisName(std::string_view name) { return IndexOf(kAxisBindings, name) >= 0; }
bool IsButtonName(std::string_view name) { return IndexOf(kButtonBindings, name) >= 0; }

// ---- InputLayer ----

InputLayer::InputLayer(std::vector<std::string_view> axes, std::vector<std::string_view> buttons) {
  for (std::string_view name : axes) axes_.emplace_back().name = name;
  for (std::string_view name : buttons) buttons_.emplace_back().name = name;
}

float InputLayer::GetAxis(std::string_view name) const {
  const Axis* axis = FindByName(axes_, name);
  return axis ? axis->value : 0.0f;
}

bool InputLayer::GetButton(std::string_view name) const {
  const Button* button = FindByName(buttons_, name);
  return button && button->frame.held;
}

bool InputLayer::GetButtonDown(std::string_view name) const {
  const Button* button = FindByName(buttons_, name);
  return button && button->frame.down;
}

bool InputLayer::GetButtonUp(std::string_view name) const {
  const Button* button = FindByName(buttons_, name);
  return button && button->frame.up;
}

bool InputLayer::HasAxis(std::string_view name) const { return FindByName(axes_, name) != nullptr; }
bool InputLayer::HasButton(std::string_view name) const { return FindByName(buttons_, name) != nullptr; }

void InputLayer::SetAxis(std::string_view name, float value) {
  Axis* axis = FindByName(axes_, name);
  // A refused value leaves `pending` alone, so the axis keeps its last accepted value.
  if (!axis || !std::isfinite(value)) {
    LogWarning("input: ignored joystick axis \"" + std::string(name) + "\" = " + std::to_string(value));
    return;
  }
  axis->pending = value;
}

void InputLayer::SetButton(std::string_view name, bool down) {
  Button* button = FindByName(buttons_, name);
  if (!button) {
    LogWarning("input: ignored unknown joystick button \"" + std::string(name) + "\"");
    return;
  }
  RecordHeld(button->pending, down);
}

void InputLayer::BeginFrame() {
  for (Axis& axis : axes_) axis.value = axis.pending;
  for (Button& button : buttons_) button.frame = TakeFrame(button.pending);
}

// ---- Input ----

Input::Input()
    : joystick_(std::vector<std::string_view>(kJoystickAxes.begin(), kJoystickAxes.end()),
                std::vector<std::string_view>(kJoystickButtons.begin(), kJoystickButtons.end())) {
  // bindings_ starts out filled with KeyCode::None, and until this call SetPhysicalKey would find
  // no code for any key.
  ResetKeyBindings();
}

void Input::ResetKeyBindings() {
  for (int code = 0; code < kKeyCodeLimit; ++code) bindings_[code] = static_cast<KeyCode>(code);
}

void Input::SetKeyBinding(KeyCode code, KeyCode physical) {
  if (!ValidKey(code) || (physical != KeyCode::None && !ValidKey(physical))) return;
  bindings_[Code(code)] = physical;
}

KeyCode Input::KeyBinding(KeyCode code) const { return ValidKey(code) ? bindings_[Code(code)] : KeyCode::None; }

void Input::SetPhysicalKey(KeyCode physical, bool down) {
  // Unbound codes hold None in bindings_, so letting None through would press all of them at once.
  if (physical == KeyCode::None || !ValidKey(physical)) return;
  // Several codes may share one physical key, so the loop does not stop at the first match.
  for (int code = 0; code < kKeyCodeLimit; ++code)
    if (bindings_[code] == physical) RecordHeld(pendingKeys_[code], down);
}

Input::~Input() = default;

// Guards every index into the key arrays. Code 0 (None) counts as valid and has a state of its
// own.
bool Input::ValidKey(KeyCode key) { return Code(key) >= 0 && Code(key) < kKeyCodeLimit; }

float Input::GetAxis(std::string_view name) const {
  const int index = IndexOf(kAxisBindings, name);
  return index < 0 ? 0.0f : axes_[index];
}

float Input::GetAxisRaw(std::string_view name) const { return GetAxis(name); }

bool Input::GetButton(std::string_view name) const {
  const int index = IndexOf(kButtonBindings, name);
  return index >= 0 && buttons_[index].held;
}

bool Input::GetButtonDown(std::string_view name) const {
  const int index = IndexOf(kButtonBindings, name);
  return index >= 0 && buttons_[index].down;
}

bool Input::GetButtonUp(std::string_view name) const {
  const int index = IndexOf(kButtonBindings, name);
  return index >= 0 && buttons_[index].up;
}

bool Input::GetKey(KeyCode key) const { return ValidKey(key) && keys_[Code(key)].held; }
bool Input::GetKeyDown(KeyCode key) const { return ValidKey(key) && keys_[Code(key)].down; }
bool Input::GetKeyUp(KeyCode key) const { return ValidKey(key) && keys_[Code(key)].up; }

namespace {
KeyCode MouseKey(int button) { return static_cast<KeyCode>(Code(KeyCode::Mouse0) + button); }
bool ValidMouseButton(int button) { return button >= 0 && button < kMouseButtonCount; }
}  // namespace

// The range test must come before the conversion: button -1 would become code 322, which is a
// valid key code but no mouse button.
bool Input::GetMouseButton(int button) const { return ValidMouseButton(button) && GetKey(MouseKey(button)); }
bool Input::GetMouseButtonDown(int button) const { return ValidMouseButton(button) && GetKeyDown(MouseKey(button)); }
bool Input::GetMouseButtonUp(int button) const { return ValidMouseButton(button) && GetKeyUp(MouseKey(button)); }

void Input::SetBackend(std::unique_ptr<InputBackend> backend) { backend_ = std::move(backend); }

void Input::BeginFrame(double time) {
  // Polled before anything is taken over, so what the back-end records now already belongs to this
  // frame.
  if (backend_) backend_->Poll(*this, time);

  for (int code = 0; code < kKeyCodeLimit; ++code) keys_[code] = TakeFrame(pendingKeys_[code]);
  mousePosition_ = pendingMousePosition_;
  mouseDelta_ = pendingMouseDelta_;
  // Movement and scroll are amounts, so keeping them would count the same motion again next frame.
  // The position is a state and stays.
  pendingMouseDelta_ = Vec2(0, 0);
  scroll_ = pendingScroll_;
  pendingScroll_ = 0;
  text_ = std::move(pendingText_);
  // A moved-from string has unspecified contents, so it is emptied explicitly.
  pendingText_.clear();
  touchSeen_ = touchSeen_ || pendingTouch_;

  // Must follow the copies above, because it reads keys_ through GetKey as well as mouseDelta_.
  DeriveNames();
  joystick_.BeginFrame();
}

void Input::SetMouseSensitivity(float factor) {
  // Finiteness is tested first because std::clamp would hand a NaN straight back. A factor of 50
  // becomes 20, and 0 becomes 0.05.
  mouseSensitivity_ = std::isfinite(factor) ? std::clamp(factor, kMinMouseSensitivity, kMaxMouseSensitivity) : 1.0f;
}

bool Input::KeysHeld(const std::array<KeyCode, 2>& keys) const {
  // None marks an unused slot but is also a valid code that SetKey can press, so it is skipped
  // explicitly.
  return std::any_of(keys.begin(), keys.end(), [this](KeyCode key) { return key != KeyCode::None && GetKey(key); });
}

void Input::DeriveNames() {
  for (size_t i = 0; i < kAxisBindings.size(); ++i) {
    const AxisBinding& binding = kAxisBindings[i];
    float own = 0;
    switch (binding.source) {
      case AxisSource::Keys:
        // Two keys for the same direction count once: D with RightArrow gives 1, and A with D
        // gives 1 - 1 = 0.
        own = ((KeysHeld(binding.positive) ? 1.0f : 0.0f) - (KeysHeld(binding.negative) ? 1.0f : 0.0f)) * binding.scale;
        break;
      case AxisSource::MouseX: own = mouseDelta_.x * binding.scale * mouseSensitivity_; break;
      case AxisSource::MouseY:
        // With scale 0.01 and sensitivity 1, 20 pixels upwards give 0.2, or -0.2 when inverted.
        // The inversion touches only the mouse's share; an override keeps its sign.
        own = mouseDelta_.y * binding.scale * mouseSensitivity_ * (invertLook_ ? -1.0f : 1.0f);
        break;
    }
    const float override = pendingAxisOverrides_[i];
    // The two values are never added: an override of -0.8 beats 0.5 from the keys, while 0.5 loses
    // to 1.
    axes_[i] = std::fabs(override) > std::fabs(own) ? override : own;
  }

  for (size_t i = 0; i < kButtonBindings.size(); ++i) {
    // Taken once per frame for each button, which clears the override's edges but keeps it held.
    const ButtonState overrideState = TakeFrame(pendingButtonOverrides_[i]);
    bool held = overrideState.held;
    bool tapped = overrideState.down;
    for (KeyCode key : kButtonBindings[i].keys) {
      if (key == KeyCode::None) continue;
      held = held || GetKey(key);
      tapped = tapped || GetKeyDown(key);
    }
    // Several sources make one button: it goes down when the first source does and up when the
    // last one lets go. A source tapped within the frame while nothing was held presses and
    // releases it in this frame.
    const bool wasHeld = buttons_[i].held;
    // `state` refers to the same element that wasHeld was read from, so wasHeld has to be saved
    // before `held` is overwritten.
    ButtonState& state = buttons_[i];
    state.held = held;
    // A tap with nothing held gives down and up together. Pressing LeftControl while Mouse0
    // already holds Fire1 gives neither, and Fire1 goes up only once both are released.
    state.down = !wasHeld && (held || tapped);
    state.up = wasHeld ? !held : (!held && tapped);
  }
}

void Input::SetKey(KeyCode key, bool down) {
  if (!ValidKey(key)) {
    LogWarning("input: ignored key code " + std::to_string(Code(key)));
    return;
  }
  // Writes the code itself without consulting bindings_; only SetPhysicalKey applies the key
  // bindings.
  RecordHeld(pendingKeys_[Code(key)], down);
}

void Input::SetMouseButton(int button, bool down) {
  if (!ValidMouseButton(button)) {
    LogWarning("input: ignored mouse button " + std::to_string(button));
    return;
  }
  SetKey(MouseKey(button), down);
}

void Input::SetMousePosition(Vec2 position) { pendingMousePosition_ = position; }
// Adds up, so several mouse events within one frame are summed, whereas for the position the last
// write wins.
void Input::AddMouseDelta(Vec2 delta) { pendingMouseDelta_ += delta; }
void Input::AddScroll(float notches) { pendingScroll_ += notches; }
void Input::AddText(std::string_view utf8) { pendingText_ += utf8; }
void Input::NoteTouch() { pendingTouch_ = true; }

void Input::SetAxisOverride(std::string_view name, float value) {
  const int index = IndexOf(kAxisBindings, name);
  if (index < 0 || !std::isfinite(value)) {
    LogWarning("input: ignored axis override \"" + std::string(name) + "\" = " + std::to_string(value));
    return;
  }
  // Only Keys axes are limited: 3 becomes 1 for "Horizontal" but stays 3 for "Mouse X", whose
  // values have no bounds.
  if (kAxisBindings[index].source == AxisSource::Keys) value = std::clamp(value, -1.0f, 1.0f);
  pendingAxisOverrides_[index] = value;
}

void Input::SetButtonOverride(std::string_view name, bool down) {
  const int index = IndexOf(kButtonBindings, name);
  if (index < 0) {
    LogWarning("input: ignored unknown button override \"" + std::string(name) + "\"");
    return;
  }
  // Recording through RecordHeld keeps a press and release made between two frames, which
  // DeriveNames then sees as a tap.
  RecordHeld(pendingButtonOverrides_[index], down);
}

}  // namespace morkel
