// input.h: the input the game reads: keys, mouse, text, and two layers of named axes and
// buttons (the touch-controls layer fed by keyboard, mouse, gamepad and touch, and the separate
// on-screen joystick layer), with the cursor lock and visibility.
//
// Frame model. Back-ends (and anything else writing input) record into a pending state at any
// time; `Input::BeginFrame` turns the pending state into the frame's state, which every reader then
// sees unchanged for the whole frame. A write made during a frame so becomes visible at the next
// BeginFrame, whoever makes it and whenever. "Held" means down in this frame, "pressed" (Down)
// means it went down since the previous frame, "released" (Up) that it went up. A key that goes
// down and up again between two frames counts as pressed and released in the next frame without
// being held, so a short tap is never lost.
#pragma once

#include "runtime/core/runtime.h"
#include "runtime/math/math.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morkel {

// Key codes. The values are authored data (shortcut keys are stored as numbers), so they are never
// renumbered: letters and digits are their lower-case ASCII codes, the others are fixed here.
enum class KeyCode : int32_t {
  None = 0, Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32,
  Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Delete = 127,
  UpArrow = 273, DownArrow = 274, RightArrow = 275, LeftArrow = 276,
  Insert = 277, Home = 278, End = 279, PageUp = 280, PageDown = 281,
  F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  RightShift = 303, LeftShift = 304, RightControl = 305, LeftControl = 306, RightAlt = 307, LeftAlt = 308,
  Mouse0 = 323, Mouse1, Mouse2, Mouse3, Mouse4, Mouse5, Mouse6,
};

// Every code below this limit has a state (also codes the enum does not name, such as other
// ASCII characters); a code outside [0, kKeyCodeLimit) is never held and setting it is ignored.
inline constexpr int32_t kKeyCodeLimit = 330;
inline constexpr int kMouseButtonCount = 7;  // Mouse0..Mouse6; mouse button b is KeyCode Mouse0 + b

// Key name for texts (scripts, logs): "A".."Z", "0".."9", or the enum's name ("Space",
// "LeftShift", "Mouse0", "F5"); a code without a name gives its number, at least two digits ("45", "05").
std::string KeyCodeName(KeyCode key);
// The inverse of KeyCodeName, also taking lower-case letters and numbers ("f", "102").
// None for an unknown name or a number outside [0, kKeyCodeLimit).
std::optional<KeyCode> KeyCodeFromName(std::string_view name);

// ---- the touch-controls layer's names, derived from keys and mouse through these tables ----

enum class AxisSource { Keys, MouseX, MouseY };

// One named axis. A Keys axis is digital: -`scale` while a negative key is held, +`scale` while a
// positive key is held, 0 with both or neither (no smoothing, no gravity). A mouse axis is the
// frame's mouse movement in pixels times `scale` (x to the right, y upwards), unbounded.
struct AxisBinding {
  std::string_view name;
  AxisSource source;
  std::array<KeyCode, 2> negative;  // KeyCode::None marks an unused slot
  std::array<KeyCode, 2> positive;
  float scale;  // Keys: the value of a held key; mouse: input units per pixel
};

// One named button: held while any of its keys (mouse buttons included) is held.
struct ButtonBinding {
  std::string_view name;
  std::array<KeyCode, 2> keys;
};

inline constexpr std::array<AxisBinding, 4> kAxisBindings{{
    {"Horizontal", AxisSource::Keys, {KeyCode::A, KeyCode::LeftArrow}, {KeyCode::D, KeyCode::RightArrow}, 1.0f},
    {"Vertical", AxisSource::Keys, {KeyCode::S, KeyCode::DownArrow}, {KeyCode::W, KeyCode::UpArrow}, 1.0f},
    // A hundredth of a unit per pixel: with the look's 15 degrees a unit, 0.15 degrees a mouse count,
    // as shooters usually turn (times the player's mouse sensitivity, Input::MouseSensitivity).
    {"Mouse X", AxisSource::MouseX, {KeyCode::None, KeyCode::None}, {KeyCode::None, KeyCode::None}, 0.01f},
    {"Mouse Y", AxisSource::MouseY, {KeyCode::None, KeyCode::None}, {KeyCode::None, KeyCode::None}, 0.01f},
}};
// Fire3 stays off the keyboard: left Shift is the sprint key, read directly.
inline constexpr std::array<ButtonBinding, 6> kButtonBindings{{
    {"Jump", {KeyCode::Space, KeyCode::None}},
    {"Fire1", {KeyCode::Mouse0, KeyCode::LeftControl}},
    {"Fire2", {KeyCode::Mouse1, KeyCode::LeftAlt}},
    {"Fire3", {KeyCode::Mouse2, KeyCode::None}},
    {"Submit", {KeyCode::Return, KeyCode::None}},
    {"Cancel", {KeyCode::Escape, KeyCode::None}},
}};

// Names of the on-screen joystick layer.
inline constexpr std::array<std::string_view, 4> kJoystickAxes{"Horizontal", "Vertical", "Touch X", "Touch Y"};
inline constexpr std::array<std::string_view, 5> kJoystickButtons{"Jump", "Touch Fire1", "Fire2", "Fire3", "Submit"};

bool IsAxisName(std::string_view name);    // a row of kAxisBindings
bool IsButtonName(std::string_view name);  // a row of kButtonBindings

// Button state of one frame.
struct ButtonState {
  bool held = false;
  bool down = false;  // went down since the previous frame
  bool up = false;    // went up since the previous frame
};

// One layer of named axes and buttons with a fixed set of names. Values are written on the back-end
// side (SetAxis, SetButton) and become visible at the next BeginFrame; they stay until written again.
class InputLayer {
 public:
  InputLayer(std::vector<std::string_view> axes, std::vector<std::string_view> buttons);

  float GetAxis(std::string_view name) const;  // the value as written; 0 for unknown names
  bool GetButton(std::string_view name) const;      // held this frame
  bool GetButtonDown(std::string_view name) const;  // went down this frame
  bool GetButtonUp(std::string_view name) const;    // went up this frame
  bool HasAxis(std::string_view name) const;
  bool HasButton(std::string_view name) const;

  // Back-end side. An unknown name or a value that is not finite is logged and ignored.
  void SetAxis(std::string_view name, float value);
  void SetButton(std::string_view name, bool down);

  // Runtime side: makes the pending values the frame's values (Input::BeginFrame calls it).
  void BeginFrame();

 private:
  struct Axis {
    std::string name;
    float pending = 0;
    float value = 0;
  };
  struct Button {
    std::string name;
    ButtonState pending;
    ButtonState frame;
  };
  std::vector<Axis> axes_;
  std::vector<Button> buttons_;
};

class Input;

// A finger on the screen (real touches only).
struct TouchPoint {
  int64_t finger = 0;
  Vec2 position{0, 0};  // window pixels, bottom-left origin
};

// A source of input polled once per frame, at the start of Input::BeginFrame.
class InputBackend {
 public:
  virtual ~InputBackend() = default;
  // The fingers on the screen now, from a back-end that sees touches; nullptr from others.
  virtual const std::vector<TouchPoint>* Fingers() const { return nullptr; }
  // Makes a fresh back-end of this kind (one that reads the window's events), for whoever takes the
  // input over and still passes those events on (bots); empty for a back-end with nothing to pass on.
  // The maker is called once this back-end is gone.
  virtual std::function<std::unique_ptr<InputBackend>()> Remaker() const { return {}; }
  // Records what happened since the last poll through Input's back-end side. `time` is the
  // runtime time of the frame being started, in seconds.
  virtual void Poll(Input& input, double time) = 0;
};

class Input : public Facility {  // one per runtime (a standard facility)
 public:
  Input();
  ~Input() override;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // The player's factor on the mouse axes' scale (1: the table's; the store keeps it as
  // kMouseSensitivityKey). Values outside [kMinMouseSensitivity, kMaxMouseSensitivity] or not finite
  // are clamped into it (not finite: 1).
  static constexpr const char* kMouseSensitivityKey = "mouse_sensitivity";
  static constexpr float kMinMouseSensitivity = 0.05f, kMaxMouseSensitivity = 20.0f;
  void SetMouseSensitivity(float factor);
  float MouseSensitivity() const { return mouseSensitivity_; }
  // Inverted look: the "Mouse Y" axis reads upwards movement as downwards.
  void SetInvertLook(bool inverted) { invertLook_ = inverted; }
  bool InvertLook() const { return invertLook_; }

  // ---- key bindings: which physical key makes each key code the game reads ----
  // Every code starts bound to its own key. Binding `code` to `physical` takes it off its old key (and
  // leaves other codes on `physical` as they are); KeyCode::None unbinds it. Invalid codes are ignored.
  void SetKeyBinding(KeyCode code, KeyCode physical);
  KeyCode KeyBinding(KeyCode code) const;
  void ResetKeyBindings();

  // ---- the touch-controls layer (keyboard and mouse, gamepad, touch) ----
  // A named axis: the keys' or mouse's value and the override, whichever has the larger magnitude
  // (the keys' on a tie). 0 for names outside kAxisBindings. Without smoothing GetAxisRaw is the same.
  float GetAxis(std::string_view name) const;
  float GetAxisRaw(std::string_view name) const;
  // A named button: held while any of its keys or its override is held; pressed when it is
  // held (or was tapped) this frame and was not held in the previous one. False for unknown names.
  bool GetButton(std::string_view name) const;
  bool GetButtonDown(std::string_view name) const;
  bool GetButtonUp(std::string_view name) const;
  bool GetKey(KeyCode key) const;
  bool GetKeyDown(KeyCode key) const;
  bool GetKeyUp(KeyCode key) const;
  // Pointer position in window pixels, origin at the bottom-left corner, y upwards.
  Vec2 MousePosition() const { return mousePosition_; }
  Vec2 MouseDelta() const { return mouseDelta_; }  // pixels moved this frame, y upwards
  float MouseScroll() const { return scroll_; }    // wheel notches this frame, positive away from the user
  bool GetMouseButton(int button) const;  // button 0..6; false outside
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButtonUp(int button) const;
  const std::string& InputString() const { return text_; }  // text typed this frame (UTF-8)
  // True from the first frame after a real touch arrived, then for good. The mouse never sets it.
  bool TouchSeen() const { return touchSeen_; }
  // The cursor state the game asks for; the window back-end applies it. Initially unlocked and visible.
  void SetCursorLocked(bool locked) { cursorLocked_ = locked; }
  bool CursorLocked() const { return cursorLocked_; }
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }
  bool CursorVisible() const { return cursorVisible_; }

  // ---- the separate on-screen joystick layer (names in kJoystickAxes and kJoystickButtons) ----
  InputLayer& Joystick() { return joystick_; }
  const InputLayer& Joystick() const { return joystick_; }

  // ---- runtime side ----
  // Called once at the start of every frame, before anything reads input: polls the back-end, makes
  // the pending state the frame's state, derives the named axes and buttons, clears the per-frame
  // amounts (mouse delta, scroll, text) for the next frame.
  void BeginFrame(double time);
  void SetBackend(std::unique_ptr<InputBackend> backend);  // replaces any previous one; may be null
  InputBackend* Backend() const { return backend_.get(); }

  // ---- back-end side: recorded now, visible from the next BeginFrame ----
  void SetKey(KeyCode key, bool down);          // a code outside [0, kKeyCodeLimit) is ignored
  // A physical key of the keyboard (a window back-end): sets every code bound to it (SetKeyBinding).
  void SetPhysicalKey(KeyCode physical, bool down);
  void SetMouseButton(int button, bool down);   // the same state as KeyCode Mouse0 + button
  void SetMousePosition(Vec2 position);         // bottom-left origin, y upwards
  void AddMouseDelta(Vec2 delta);               // y upwards
  void AddScroll(float notches);
  void AddText(std::string_view utf8);
  void NoteTouch();
  // Gamepad or bot values combined with the keys' (see GetAxis, GetButton). They stay until set
  // again. An unknown name or a value that is not finite is logged and ignored; an override of a
  // Keys axis is clamped to [-1, 1].
  void SetAxisOverride(std::string_view name, float value);
  void SetButtonOverride(std::string_view name, bool down);

 private:
  static bool ValidKey(KeyCode key);
  bool KeysHeld(const std::array<KeyCode, 2>& keys) const;
  void DeriveNames();

  std::array<ButtonState, kKeyCodeLimit> pendingKeys_{};
  std::array<ButtonState, kKeyCodeLimit> keys_{};
  Vec2 pendingMousePosition_{0, 0};
  Vec2 pendingMouseDelta_{0, 0};
  float pendingScroll_ = 0;
  std::string pendingText_;
  bool pendingTouch_ = false;

  Vec2 mousePosition_{0, 0};
  Vec2 mouseDelta_{0, 0};
  float mouseSensitivity_ = 1;
  bool invertLook_ = false;
  std::array<KeyCode, kKeyCodeLimit> bindings_{};  // code -> its physical key
  float scroll_ = 0;
  std::string text_;
  bool touchSeen_ = false;
  bool cursorLocked_ = false;
  bool cursorVisible_ = true;

  // Indexed like kAxisBindings / kButtonBindings.
  std::array<float, kAxisBindings.size()> pendingAxisOverrides_{};
  std::array<float, kAxisBindings.size()> axes_{};
  std::array<ButtonState, kButtonBindings.size()> pendingButtonOverrides_{};
  std::array<ButtonState, kButtonBindings.size()> buttons_{};

  InputLayer joystick_;
  std::unique_ptr<InputBackend> backend_;
};

}  // namespace morkel
