// options_test.cpp: the options kept in a real store across runs and applied to the input, bad stored
// values, rebinding a key from the options panel, the pause menu's way to the options, and the README's
// key table against the defaults.
#include "game/core/options.h"

#include "game/character/character_system.h"
#include "game/character/mouse_lock.h"
#include "game/core/morkel.h"
#include "game/network/player_manager.h"
#include "game/ui/player_hud_canvas.h"
#include "runtime/input/input.h"
#include "runtime/prefs/prefs.h"
#include "runtime/ui/ui.h"
#include "runtime/ui/widgets.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace morkel::test {
namespace {

class OptionsTest : public ::testing::Test {
 protected:
  OptionsTest() { Open(); }
  // Acts as a restart when called again: the store's path stays the same while the runtime is new.
  // The scope is dropped first because it refers to the runtime being replaced.
  void Open() {
    scope_.reset();
    runtime_ = std::make_unique<Runtime>(RuntimeOptions{
        .name = "options", .prefsPath = dir_.File("prefs.sqlite3"), .captureLog = true, .echoLog = false});
    scope_ = std::make_unique<RuntimeScope>(*runtime_);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) runtime_->Step(0.02);
  }
  // Gives the index of a named action, which is also its index in GameOptions::keys, as the two
  // run in parallel. An unknown name is recorded as a failure and gives 0, so the caller can go
  // on; a fatal assertion is not possible in a function that returns a value.
  size_t Action(std::string_view name) {
    for (size_t i = 0; i < kKeyActions.size(); ++i)
      if (kKeyActions[i].name == name) return i;
    ADD_FAILURE() << name;
    return 0;
  }

  TempDir dir_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<RuntimeScope> scope_;
};

TEST_F(OptionsTest, TheOptionsSurviveARestartAndReachTheInput) {
  GameOptions chosen;
  chosen.soundVolume = 0.4f;
  chosen.mouseSensitivity = 2.5f;
  chosen.invertLook = true;
  chosen.fieldOfView = 80;
  chosen.fullscreen = true;
  chosen.keys[Action("Forward")] = KeyCode::UpArrow;
  chosen.Save(runtime_->Prefs());
  // A frame passes between saving and reopening, so the options can reach the file before the next
  // runtime reads it.
  Frames(1);
  Open();

  GameOptions loaded = GameOptions::Load(runtime_->Prefs());
  EXPECT_FLOAT_EQ(loaded.soundVolume, 0.4f);
  EXPECT_FLOAT_EQ(loaded.mouseSensitivity, 2.5f);
  EXPECT_TRUE(loaded.invertLook);
  EXPECT_FLOAT_EQ(loaded.fieldOfView, 80);
  EXPECT_TRUE(loaded.fullscreen);
  EXPECT_EQ(loaded.keys, chosen.keys);
  // Takes no store as argument: it reads the one of the runtime now in scope, here the reopened
  // one.
  EXPECT_EQ(StoredFieldOfView(), 80.0f);
  // A binding is stored under key_ plus the action's name, and as the key's name, not its number.
  // Renaming an action or a key would therefore orphan stored bindings.
  EXPECT_EQ(runtime_->Prefs().GetString("key_Forward"), "UpArrow");

  // Loading only fills the struct; this call hands the values and bindings to the input.
  loaded.Apply(*runtime_);
  Input& input = runtime_->GetInput();
  EXPECT_FLOAT_EQ(input.MouseSensitivity(), 2.5f);
  EXPECT_TRUE(input.InvertLook());
  // Physical keys pass through the bindings. Forward has W as its default and is now bound to
  // UpArrow, so pressing UpArrow makes GetKey(W) true and drives the Vertical axis, without game
  // code knowing of the change.
  input.SetPhysicalKey(KeyCode::UpArrow, true);
  Frames(1);
  EXPECT_TRUE(input.GetKey(KeyCode::W)) << "the game still reads W";
  EXPECT_GT(input.GetAxis("Vertical"), 0);
}

TEST_F(OptionsTest, BadStoredValuesKeepTheirDefaultsOrAreClamped) {
  PreferenceStore& prefs = runtime_->Prefs();
  // Has to come before the writes below, because it tells an unset field of view apart from a
  // stored one.
  EXPECT_EQ(StoredFieldOfView(), std::nullopt) << "nothing chosen: the camera keeps its own";
  // The numbers lie outside their ranges and are clamped: 7 becomes 1, 500 the maximum and -3 the
  // minimum.
  prefs.SetFloat(GameOptions::kSoundVolumeKey, 7);
  prefs.SetFloat(GameOptions::kFieldOfViewKey, 500);
  prefs.SetFloat(Input::kMouseSensitivityKey, -3);
  prefs.SetString("key_Jump", "NoSuchKey");
  // A number stored where a key name belongs. Like the unknown name above, it leaves the action at
  // its default, here G.
  prefs.SetInt("key_Drop", 5);
  GameOptions loaded = GameOptions::Load(prefs);
  EXPECT_FLOAT_EQ(loaded.soundVolume, 1);
  EXPECT_FLOAT_EQ(loaded.fieldOfView, GameOptions::kMaxFieldOfView);
  EXPECT_FLOAT_EQ(loaded.mouseSensitivity, Input::kMinMouseSensitivity);
  EXPECT_EQ(loaded.keys[Action("Jump")], KeyCode::Space);
  EXPECT_EQ(loaded.keys[Action("Drop")], KeyCode::G);
  EXPECT_TRUE(runtime_->GetLog().Contains("options: no key named \"NoSuchKey\" for Jump"));
}

TEST_F(OptionsTest, ThePanelRebindsTheNextKeyAndEscapeKeepsTheOldOne) {
  OptionsPanel& panel = runtime_->CreateGameObject("Options").AddComponent<OptionsPanel>();
  Frames(1);
  // Uses the physical key, since a rebinding needs the key really pressed and not the one it is
  // mapped to.
  auto tap = [&](KeyCode key) {
    runtime_->GetInput().SetPhysicalKey(key, true);
    runtime_->GetInput().SetPhysicalKey(key, false);
    Frames(1);
  };
  // Arms the panel: the next key pressed becomes the binding and ends the wait.
  panel.Rebind("Jump");
  tap(KeyCode::J);
  EXPECT_FALSE(panel.rebinding);
  EXPECT_EQ(runtime_->Prefs().GetString("key_Jump"), "J");
  EXPECT_EQ(runtime_->GetInput().KeyBinding(KeyCode::Space), KeyCode::J);
  panel.Rebind("Jump");
  tap(KeyCode::Escape);
  // The bindings are asked by default key, so Space stands for Jump. The binding from the first
  // round is still J, which shows that Escape neither became the new key nor reset the action to
  // Space.
  EXPECT_EQ(runtime_->GetInput().KeyBinding(KeyCode::Space), KeyCode::J);
  EXPECT_NE(panel.KeysText().find("Jump: J"), std::string::npos);
  panel.VolumeDown();
  // One press lowers the default volume of 1 by 0.1, and the result is written to the store at
  // once.
  EXPECT_FLOAT_EQ(runtime_->Prefs().GetFloat(GameOptions::kSoundVolumeKey), 0.9f);
  panel.ResetKeys();
  EXPECT_EQ(runtime_->GetInput().KeyBinding(KeyCode::Space), KeyCode::Space);
}

// The pause menu's Options button opens the options page with the pointer still free; its Back button
// returns to the pause menu.
TEST(HudOptions, ThePauseMenuOpensTheOptionsAndBackReturnsToIt) {
  // The SQLite name :memory: keeps this store off the disk, so the volume starts at its default.
  Runtime runtime({.name = "hud", .prefsPath = ":memory:", .captureLog = true, .echoLog = false});
  RuntimeScope scope(runtime);
  // The PlayerManager is disabled but still has to be found by the locator, because the test sets
  // its character by hand below.
  ASSERT_TRUE(runtime.LoadSceneFromText("hud", R"({"objects": [
    {"name": "Players", "components": [{"type": "PlayerManager", "enabled": false}]},
    {"name": "HUD", "extends": "ui/PlayerHUD"},
    {"name": "Locator", "components": [{"type": "MorkelManager"}]}]})"));
  PlayerHUDCanvas* hud = Morkel::Hud();
  ASSERT_NE(hud, nullptr);
  // No session runs here to spawn a player, so the test supplies a bare character.
  Morkel::playerManager()->PlayingCharacter = &runtime.CreateGameObject("Character").AddComponent<CharacterSystem>();
  auto seconds = [&](double time) {
    for (double t = 0; t < time; t += 0.02) runtime.Step(0.02);
  };
  // The path is relative to the HUD. A failed ASSERT leaves only this lambda, not the test. The
  // 0.3 seconds after the press, about 15 frames, let the panels change before the next check.
  auto press = [&](const char* path) {
    GameObject* button = hud->GetGameObject().Child(path);
    ASSERT_NE(button, nullptr) << path;
    EXPECT_TRUE(button->GetComponent<Button>()->Press()) << path;
    seconds(0.3);
  };
  seconds(0.1);
  runtime.GetInput().SetKey(KeyCode::Escape, true);
  runtime.GetInput().SetKey(KeyCode::Escape, false);
  seconds(0.3);
  ASSERT_TRUE(hud->IsPanelOpened("InGameMenu"));
  press("InGameMenu/OptionsButton");
  EXPECT_TRUE(hud->IsPanelOpened("Options"));
  EXPECT_FALSE(hud->IsPanelOpened("InGameMenu"));
  EXPECT_FALSE(MouseLock::MouseLocked()) << "the options need the pointer";
  press("Options/More0");
  EXPECT_FLOAT_EQ(runtime.Prefs().GetFloat(GameOptions::kSoundVolumeKey), 1) << "already at the top";
  // Row 0 of the page is the sound volume: one step down from 1 stores 0.9, and the label shows it
  // as 90 %.
  press("Options/Less0");
  EXPECT_FLOAT_EQ(runtime.Prefs().GetFloat(GameOptions::kSoundVolumeKey), 0.9f);
  EXPECT_EQ(hud->GetGameObject().Child("Options/Value0")->GetComponent<Text>()->GetText(), "90 %");
  press("Options/BackButton");
  EXPECT_TRUE(hud->IsPanelOpened("InGameMenu"));
  EXPECT_FALSE(hud->IsPanelOpened("Options"));
}

TEST(KeyTable, TheReadmeListsTheDefaultKeys) {
  std::ifstream file(MORKEL_DEFAULT_CONTENT_DIR "/../README.md");
  ASSERT_TRUE(file);
  std::stringstream readme;
  readme << file.rdbuf();
  // The expected table is built as one string and searched for whole, so the order of the rows,
  // their spacing and each word must match. A change to kKeyActions needs the same change in the
  // README; the failure message prints the text to paste.
  std::string table = "| action | default key | does |\n|---|---|---|\n";
  for (const KeyAction& action : kKeyActions)
    table += "| " + std::string(action.name) + " | " + KeyCodeName(action.key) + " | " + std::string(action.does) +
             " |\n";
  EXPECT_NE(readme.str().find(table), std::string::npos) << "the README's key table should read:\n" << table;
}

}  // namespace
}  // namespace morkel::test
