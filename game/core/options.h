// options.h: the player's options, kept in the preference store and applied to the input layer and
// the audio: sound volume, mouse sensitivity, inverted look, field of view, fullscreen and the key
// bindings; and the options panel that shows and changes them.
#pragma once

#include "runtime/core/core.h"
#include "runtime/input/input.h"
#include "runtime/ui/ui.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morkel {

class PreferenceStore;

// A key the player may rebind: its name in the panel and the store ("key_" + name), the key code the
// game reads (bound by default to the key of the same code), and what it does, as the README says.
struct KeyAction {
  std::string_view name;
  KeyCode key;
  std::string_view does;
};

inline constexpr std::array<KeyAction, 17> kKeyActions{{
    {"Forward", KeyCode::W, "walk forward"},
    {"Back", KeyCode::S, "walk back"},
    {"Left", KeyCode::A, "step left"},
    {"Right", KeyCode::D, "step right"},
    {"Jump", KeyCode::Space, "jump"},
    {"Sprint", KeyCode::LeftShift, "sprint"},
    {"Crouch", KeyCode::C, "next body state"},
    {"Use", KeyCode::F, "pick up or use"},
    {"View", KeyCode::V, "first- or third-person view"},
    {"Camera side", KeyCode::B, "the third-person camera's side"},
    {"Reload", KeyCode::R, "reload"},
    {"Drop", KeyCode::G, "drop the item in your hands"},
    {"Inventory", KeyCode::E, "inventory"},
    {"Crafting", KeyCode::Q, "the crafting list"},
    {"Scoreboard", KeyCode::Tab, "scoreboard"},
    {"Pause", KeyCode::Escape, "the pause menu"},
    {"Fire (keys)", KeyCode::LeftControl, "fire"},
}};

struct GameOptions {
  static constexpr const char* kSoundVolumeKey = "sound_volume";
  static constexpr const char* kInvertLookKey = "invert_look";
  static constexpr const char* kFieldOfViewKey = "field_of_view";
  static constexpr const char* kFullscreenKey = "fullscreen";
  static constexpr float kMinFieldOfView = 50, kMaxFieldOfView = 100, kDefaultFieldOfView = 60;

  float soundVolume = 1;       // 0 to 1
  float mouseSensitivity = 1;  // Input's factor (its store key is shared with --sensitivity)
  bool invertLook = false;
  float fieldOfView = kDefaultFieldOfView;  // vertical degrees of the player's camera
  bool fullscreen = false;                  // read when the window opens
  std::array<KeyCode, kKeyActions.size()> keys{};  // the physical key of each action

  GameOptions();
  // The stored options; a missing or unusable value keeps its default (a key binding naming no key
  // is logged). Values are clamped into their ranges.
  static GameOptions Load(const PreferenceStore& prefs);
  void Save(PreferenceStore& prefs) const;
  // Sensitivity, inverted look and bindings to the input layer; the volume to the audio when it runs.
  void Apply(Runtime& runtime) const;
  // The store key of an action's binding.
  static std::string KeyStoreKey(const KeyAction& action);
};

// The field of view the player chose for the player's camera; none while the player has chosen none
// (the camera keeps its own).
std::optional<float> StoredFieldOfView();

// The options panel. Its buttons call the operations below; each change is stored and applied at
// once. A key binding row's button starts a rebinding: the next key pressed (Escape cancels) becomes
// that action's key.
class OptionsPanel : public Component {
  MORKEL_COMPONENT(OptionsPanel, Component)
 public:
  static constexpr float kVolumeStep = 0.1f, kSensitivityStep = 0.1f, kFieldOfViewStep = 5;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  // Takes the key of a rebinding, and shows the values.
  void Update() override;

  void VolumeUp() { Change([](GameOptions& o) { o.soundVolume += kVolumeStep; }); }
  void VolumeDown() { Change([](GameOptions& o) { o.soundVolume -= kVolumeStep; }); }
  void SensitivityUp() { Change([](GameOptions& o) { o.mouseSensitivity += kSensitivityStep; }); }
  void SensitivityDown() { Change([](GameOptions& o) { o.mouseSensitivity -= kSensitivityStep; }); }
  void ToggleInvertLook() { Change([](GameOptions& o) { o.invertLook = !o.invertLook; }); }
  void FieldOfViewUp() { Change([](GameOptions& o) { o.fieldOfView += kFieldOfViewStep; }); }
  void FieldOfViewDown() { Change([](GameOptions& o) { o.fieldOfView -= kFieldOfViewStep; }); }
  void ToggleFullscreen() { Change([](GameOptions& o) { o.fullscreen = !o.fullscreen; }); }
  // Starts rebinding the action named `action` (nothing for an unknown name).
  void Rebind(const std::string& action);
  void ResetKeys();
  // Back to the screen that opened the panel (the panel switcher above it).
  void Back();

  // The texts the panel shows: the five options' values in their order above, and the bindings.
  std::array<std::string, 5> ValueTexts() const;
  std::string KeysText() const;

  std::vector<Ref<Text>> Values;  // the five options' values
  Ref<Text> Keys;    // the bindings, one a line ("Forward: W")
  Ref<Text> Hint;    // what a rebinding waits for
  GameOptions options;
  std::optional<size_t> rebinding;  // the action waiting for its key

 private:
  template <class F>
  void Change(F change) {
    change(options);
    Store();
  }
  void Store();
};

}  // namespace morkel
