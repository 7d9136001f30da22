// options.cpp: loading, storing and applying the options, and the options panel.
#include "game/core/options.h"

#include "game/ui/panels_manager.h"
#include "runtime/audio/audio.h"
#include "runtime/math/number_text.h"
#include "runtime/prefs/prefs.h"

#include <algorithm>
#include <cmath>

namespace morkel {

// Keeps three holders of the player's options in step: the panel's working copy, the preference
// store, and the running input and audio systems. OnEnable loads the copy; the value buttons edit
// it through Change, after which Store clamps, saves and applies it. A rebinding spans several
// updates: Rebind notes the action, and Update later takes the pressed key and passes it through
// the same Change.
MORKEL_REGISTER_COMPONENT(OptionsPanel, Receive("VolumeUp", &OptionsPanel::VolumeUp),
                          Receive("VolumeDown", &OptionsPanel::VolumeDown),
                          Receive("SensitivityUp", &OptionsPanel::SensitivityUp),
                          Receive("SensitivityDown", &OptionsPanel::SensitivityDown),
                          Receive("ToggleInvertLook", &OptionsPanel::ToggleInvertLook),
                          Receive("FieldOfViewUp", &OptionsPanel::FieldOfViewUp),
                          Receive("FieldOfViewDown", &OptionsPanel::FieldOfViewDown),
                          Receive("ToggleFullscreen", &OptionsPanel::ToggleFullscreen),
                          Receive("Rebind", &OptionsPanel::Rebind), Receive("ResetKeys", &OptionsPanel::ResetKeys),
                          Receive("Back", &OptionsPanel::Back));

namespace {
// This must run before std::clamp, whose comparisons are both false for NaN, so that it would
// return NaN unchanged.
float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

// Brings the three float options into range. VolumeUp at 1 gives 1.1, which becomes 1 again; an
// infinite value becomes the fallback, not the nearest limit.
void Clamp(GameOptions& options) {
  options.soundVolume = std::clamp(Finite(options.soundVolume, 1), 0.0f, 1.0f);
  options.mouseSensitivity = std::clamp(Finite(options.mouseSensitivity, 1), Input::kMinMouseSensitivity,
                                        Input::kMaxMouseSensitivity);
  options.fieldOfView = std::clamp(Finite(options.fieldOfView, GameOptions::kDefaultFieldOfView),
                                   GameOptions::kMinFieldOfView, GameOptions::kMaxFieldOfView);
}

// Rounding hides the small error that repeated steps of 0.1f build up: 1.1000001 shows as "1.1".
std::string OneDecimal(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
  return text;
}
}  // namespace

// Entry i of keys belongs to kKeyActions[i]; loading, saving, applying and rebinding all rely on
// this. ResetKeys takes its defaults from here.
GameOptions::GameOptions() {
  for (size_t i = 0; i < kKeyActions.size(); ++i) keys[i] = kKeyActions[i].key;
}

std::string GameOptions::KeyStoreKey(const KeyAction& action) { return "key_" + std::string(action.name); }

GameOptions GameOptions::Load(const PreferenceStore& prefs) {
  GameOptions options;
  options.soundVolume = prefs.GetFloat(kSoundVolumeKey, options.soundVolume);
  options.mouseSensitivity = prefs.GetFloat(Input::kMouseSensitivityKey, options.mouseSensitivity);
  options.invertLook = prefs.GetInt(kInvertLookKey, 0) != 0;
  options.fieldOfView = prefs.GetFloat(kFieldOfViewKey, options.fieldOfView);
  options.fullscreen = prefs.GetInt(kFullscreenKey, 0) != 0;
  for (size_t i = 0; i < kKeyActions.size(); ++i) {
    std::string name = prefs.GetString(KeyStoreKey(kKeyActions[i]));
    // An empty string means that no binding is stored, so the default stays without a warning.
    if (name.empty()) continue;
    if (std::optional<KeyCode> key = KeyCodeFromName(name)) options.keys[i] = *key;
    else LogWarning("options: no key named \"" + name + "\" for " + std::string(kKeyActions[i].name));
  }
  Clamp(options);
  return options;
}

void GameOptions::Save(PreferenceStore& prefs) const {
  prefs.SetFloat(kSoundVolumeKey, soundVolume);
  prefs.SetFloat(Input::kMouseSensitivityKey, mouseSensitivity);
  prefs.SetInt(kInvertLookKey, invertLook ? 1 : 0);
  prefs.SetFloat(kFieldOfViewKey, fieldOfView);
  prefs.SetInt(kFullscreenKey, fullscreen ? 1 : 0);
  // Bindings are written as key names, the form that Load parses with KeyCodeFromName.
  for (size_t i = 0; i < kKeyActions.size(); ++i) prefs.SetString(KeyStoreKey(kKeyActions[i]), KeyCodeName(keys[i]));
}

// Field of view and fullscreen are not pushed from here: the first is read through
// StoredFieldOfView, the second when the window opens.
void GameOptions::Apply(Runtime& runtime) const {
  if (Input* input = runtime.FindService<Input>()) {
    input->SetMouseSensitivity(mouseSensitivity);
    input->SetInvertLook(invertLook);
    for (size_t i = 0; i < kKeyActions.size(); ++i) input->SetKeyBinding(kKeyActions[i].key, keys[i]);
  }
  if (AudioSystem* audio = runtime.FindService<AudioSystem>()) audio->SetMasterVolume(soundVolume);
}

std::optional<float> StoredFieldOfView() {
  const PreferenceStore& prefs = Runtime::Current().Prefs();
  // Asking for the key first tells "nothing stored" from a stored value; returning the default
  // instead would override the camera's own setting.
  if (!prefs.HasKey(GameOptions::kFieldOfViewKey)) return std::nullopt;
  // This reads the store directly, without Load, so it needs its own range check: a stored 120
  // gives 100.
  return std::clamp(Finite(prefs.GetFloat(GameOptions::kFieldOfViewKey), GameOptions::kDefaultFieldOfView),
                    GameOptions::kMinFieldOfView, GameOptions::kMaxFieldOfView);
}

void OptionsPanel::VisitFields(FieldVisitor& v) {
  v.Field("Values", Values);
  v.Field("Keys", Keys);
  v.Field("Hint", Hint);
}

void OptionsPanel::OnEnable() {
  options = GameOptions::Load(Runtime::Current().Prefs());
  // Drops a rebinding left from an earlier showing, which would otherwise take the next key
  // pressed.
  rebinding.reset();
}

void OptionsPanel::Store() {
  // Clamping comes first, so that the store and the running systems get the same values in range.
  Clamp(options);
  Runtime& runtime = Runtime::Current();
  options.Save(runtime.Prefs());
  options.Apply(runtime);
}

void OptionsPanel::Rebind(const std::string& action) {
  // An unknown name leaves a rebinding that is already waiting as it was.
  for (size_t i = 0; i < kKeyActions.size(); ++i)
    if (kKeyActions[i].name == action) rebinding = i;
}

void OptionsPanel::ResetKeys() {
  rebinding.reset();
  // Only the bindings are replaced; the other options keep their current values.
  Change([](GameOptions& o) { o.keys = GameOptions().keys; });
}

void OptionsPanel::Back() {
  rebinding.reset();
  if (PanelsManager* panels = GetComponentInParent<PanelsManager>()) panels->OpenPreviousPanel();
}

void OptionsPanel::Update() {
  if (rebinding) {
    const Input& input = Runtime::Current().GetInput();
    // Stopping below Mouse0 keeps mouse clicks from being taken as the new key.
    for (int32_t code = 1; code < static_cast<int32_t>(KeyCode::Mouse0); ++code) {
      if (!input.GetKeyDown(static_cast<KeyCode>(code))) continue;
      // The code found is the one the game reads, after bindings, so it is turned back into the
      // key behind it. With Forward bound to T, code W leads back to T.
      KeyCode physical = input.KeyBinding(static_cast<KeyCode>(code));
      if (static_cast<KeyCode>(code) != KeyCode::Escape && physical != KeyCode::None) {
        size_t action = *rebinding;
        Change([&](GameOptions& o) { o.keys[action] = physical; });
      }
      // Any key found ends the wait, also a cancelling one. The break is needed with it: a second
      // key down in the same update would read the emptied optional.
      rebinding.reset();
      break;
    }
  }
  const std::array<std::string, 5> values = ValueTexts();
  // Both bounds are tested because the scene may wire fewer or more than five texts.
  for (size_t i = 0; i < Values.size() && i < values.size(); ++i)
    if (Text* value = Values[i].Get(); value && value->GetText() != values[i]) value->SetText(values[i]);
  if (Text* keys = Keys.Get(); keys && keys->GetText() != KeysText()) keys->SetText(KeysText());
  if (Text* hint = Hint.Get()) {
    std::string wanted =
        rebinding ? "Press a key for " + std::string(kKeyActions[*rebinding].name) + " (Escape: keep it)" : "";
    if (hint->GetText() != wanted) hint->SetText(wanted);
  }
}

std::array<std::string, 5> OptionsPanel::ValueTexts() const {
  // lround avoids cutting off a value just below a whole number: a volume of 0.6999 shows as 70 %,
  // where a plain cast would give 69 %.
  return {std::to_string(static_cast<int>(std::lround(options.soundVolume * 100))) + " %",
          OneDecimal(options.mouseSensitivity), options.invertLook ? "On" : "Off",
          std::to_string(static_cast<int>(std::lround(options.fieldOfView))) + "°", options.fullscreen ? "On" : "Off"};
}

std::string OptionsPanel::KeysText() const {
  std::string text;
  for (size_t i = 0; i < kKeyActions.size(); ++i) {
    if (i) text += '\n';
    text.append(kKeyActions[i].name).append(": ").append(KeyCodeName(options.keys[i]));
  }
  return text;
}

}  // namespace morkel
