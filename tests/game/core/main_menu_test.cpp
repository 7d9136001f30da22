// main_menu_test.cpp: the main menu's level list and its remembered choice (on a real store, reopened),
// the stored level checked against the list, the buttons without their collaborators, the difficulty
// switch, the skins, the immediate-mode pause menu and the fade.
#include "game/character/mouse_lock.h"
#include "game/core/fade_component.h"
#include "game/core/game_menu.h"
#include "game/core/gui_level_preset_selector.h"
#include "game/core/level.h"
#include "game/core/main_menu_manager.h"
#include "game/core/morkel.h"
#include "game/core/style_manager.h"
#include "runtime/input/input.h"
#include "runtime/prefs/prefs.h"
#include "runtime/ui/ui.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace morkel::test {
namespace {

// The height of 60 is part of the layout checks below: with a gap of 5 it gives the step of 65
// between entries. Anchors and pivot at the top left make lower entries have a negative y.
constexpr const char* kEntry = R"({"name": "Entry",
  "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                  "sizeDelta": [420, 60]},
                 {"type": "GUILevelPresetSelector", "Name": {"object": "Name"}}],
  "children": [{"name": "Name", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]})";

// A menu with a home page and a level list of three levels.
constexpr const char* kMenu = R"({"objects": [
  {"name": "Locator", "components": [{"type": "MorkelManager"}]},
  {"name": "Levels", "components": [{"type": "LevelManager", "LevelPresets": [
    {"LevelName": "The forest", "SceneName": "Forest"}, {"LevelName": "The arena", "SceneName": "Arena"},
    {"LevelName": "The lake", "SceneName": "Lake"}]}]},
  {"name": "Menu", "components": [{"type": "Canvas"},
     {"type": "MainMenuManager", "Pages": [{"object": "Menu/Home"}, {"object": "Menu/Levels"}]}],
   "children": [
    {"name": "Home", "components": [{"type": "RectTransform"}, {"type": "PanelInstance"}]},
    {"name": "Levels", "active": false, "components": [{"type": "RectTransform"}, {"type": "PanelInstance"},
       {"type": "GUILevelPresetsLoader", "LevelPrefab": {"template": "test/Entry"},
        "Canvas": {"object": "Menu/Levels/List"}}],
     "children": [{"name": "List", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1],
                                                    "pivot": [0, 1], "sizeDelta": [430, 0]}]}]}]}]})";

class MainMenuTest : public ::testing::Test {
 protected:
  // Runs before each test body. A test calls Open again to act out a restart: the runtime is new,
  // but dir_ and the preferences file in it stay.
  MainMenuTest() { Open(); }
  void Open(const std::string& scene = kMenu) {
    // The scope refers to the old runtime, so it has to go first. The assignment below builds the
    // new runtime before it destroys the old one, which means a changed preference should be in
    // the file by then; the tests step a frame after a change and before they call Open.
    scope_.reset();
    runtime_ = std::make_unique<Runtime>(
        RuntimeOptions{.name = "menu", .prefsPath = dir_.File("prefs.sqlite3"), .captureLog = true, .echoLog = false});
    scope_ = std::make_unique<RuntimeScope>(*runtime_);
    runtime_->Service<Gui>();
    // Registered before the scene loads, because the scene's LevelPrefab refers to this template
    // by name.
    ASSERT_TRUE(runtime_->Templates().AddFromText("test/Entry", kEntry));
    ASSERT_TRUE(runtime_->LoadSceneFromText("menu", scene));
    Frames(2);
    // Looked up again on each Open, since the previous pointer died with its runtime. Any scene
    // passed to Open therefore needs a MainMenuManager, or the assertion below fails.
    menu_ = FindObjectOfType<MainMenuManager>();
    ASSERT_NE(menu_, nullptr);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) runtime_->Step(0.02);
  }
  void Press(KeyCode key) {
    runtime_->GetInput().SetKey(key, true);
    runtime_->GetInput().SetKey(key, false);
    Frames(1);
  }
  // Returns the entries in child order, which the layout test relies on for its indexes. Children
  // without a selector are skipped, and a scene without the list gives an empty vector.
  std::vector<GUILevelPresetSelector*> Entries() {
    std::vector<GUILevelPresetSelector*> entries;
    GameObject* list = runtime_->FindGameObject("Menu/Levels/List");
    if (!list) return entries;
    for (const auto& child : list->Children())
      if (auto* entry = child->GetComponent<GUILevelPresetSelector>()) entries.push_back(entry);
    return entries;
  }

  // The order of these members counts: destruction runs backwards, so the scope goes first, then
  // the runtime with its open store, and the directory last.
  TempDir dir_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<RuntimeScope> scope_;
  MainMenuManager* menu_ = nullptr;
};

TEST_F(MainMenuTest, TheLevelListPlacesItsEntriesAHeightAndAGapApartAndTheChoiceIsKeptForTheNextRun) {
  EXPECT_EQ(menu_->SceneStart, "Forest") << "no stored level: the default";
  // The Levels page starts inactive, so the list is opened and given frames to build its entries
  // before they are counted.
  menu_->OpenPanelByName("Levels");
  Frames(2);
  std::vector<GUILevelPresetSelector*> entries = Entries();
  ASSERT_EQ(entries.size(), 3u);
  const std::vector<std::string> names{"The forest", "The arena", "The lake"};
  for (size_t i = 0; i < entries.size(); ++i) {
    auto* rect = entries[i]->GetComponent<RectTransform>();
    EXPECT_FLOAT_EQ(rect->AnchoredPosition().x, 5) << i;
    // Each step is the entry's height of 60 plus a gap of 5: the three entries lie at 0, -65 and
    // -130.
    EXPECT_FLOAT_EQ(rect->AnchoredPosition().y, -65.0f * static_cast<float>(i)) << i;
    EXPECT_EQ(entries[i]->Name->GetText(), names[i]);
  }
  // Three entries of 65 make 195. The scene text gives the list a height of 0, so the loader must
  // have resized it.
  EXPECT_FLOAT_EQ(runtime_->FindGameObject("Menu/Levels/List")->GetComponent<RectTransform>()->Height(), 195);

  entries[2]->Select();
  EXPECT_EQ(menu_->SceneStart, "Lake");
  // The choice itself is visible at once, but the change of page is checked a frame later. The
  // same frame comes before the reopening below.
  Frames(1);
  EXPECT_TRUE(menu_->IsPanelOpened("Home")) << "back to the screen that opened the list";

  Open();
  EXPECT_EQ(menu_->SceneStart, "Lake") << "the next start preselects the chosen level";
}

TEST_F(MainMenuTest, AStoredLevelIsTakenOnlyWhenTheListHasIt) {
  struct Case {
    const char* stored;
    const char* started;
    bool logged;
  };
  // Arena is in the list and is taken. Gone is not, so the menu falls back to Forest and says so
  // in the log. The last case also ends at Forest, but without a log line.
  for (const Case& c : {Case{"Arena", "Arena", false}, Case{"Gone", "Forest", true}, Case{"", "Forest", false}}) {
    runtime_->Prefs().SetString(MainMenuManager::kStartSceneKey, c.stored);
    Frames(1);
    Open();
    EXPECT_EQ(menu_->SceneStart, c.started) << c.stored;
    // Open made a new runtime with a log of its own, so the message from the Gone round cannot
    // leak into the round after it.
    EXPECT_EQ(runtime_->GetLog().Contains("\"Gone\" is not in the level list"), c.logged) << c.stored;
  }
}

TEST_F(MainMenuTest, WithoutManagersTheButtonsDoNothingButQuitStillQuits) {
  // The scene of this fixture has no GameManager and no PlayerManager, so these calls find empty
  // slots. They must return without a crash and leave StartType at Single.
  menu_->StartSinglePlayer();
  menu_->EnterWorld();
  menu_->ConnectingDeny();
  EXPECT_EQ(menu_->StartType, MorkelGameType::Single);
  menu_->ConnectIP();
  EXPECT_EQ(menu_->StartType, MorkelGameType::Connect) << "the address join needs no game manager";
  EXPECT_FALSE(runtime_->QuitRequested());
  menu_->ExitGame();
  EXPECT_TRUE(runtime_->QuitRequested());
}

TEST_F(MainMenuTest, TheDifficultyWakesOnlyItsOwnSpawnerGroup) {
  // All four groups start inactive, so an active one can only have been woken by Level. The
  // MainMenuManager is there because Open asserts that it finds one.
  constexpr const char* kLevel = R"({"objects": [
    {"name": "Locator", "components": [{"type": "MorkelManager"}]},
    {"name": "Menu", "components": [{"type": "MainMenuManager"}]},
    {"name": "Difficulty", "components": [{"type": "Level", "BotSpawner0": {"object": "Difficulty/0"},
       "BotSpawner1": {"object": "Difficulty/1"}, "BotSpawner2": {"object": "Difficulty/2"},
       "BotSpawner3": {"object": "Difficulty/3"}}],
     "children": [{"name": "0", "active": false}, {"name": "1", "active": false}, {"name": "2", "active": false},
                  {"name": "3", "active": false}]}]})";
  // The stored number is compared with the group's name: 2 wakes only the child named 2, while 4
  // and -1 match no group and leave all four asleep.
  for (int32_t difficulty : {0, 1, 2, 3, 4, -1}) {
    runtime_->Prefs().SetInt(Level::kLevelKey, difficulty);
    Frames(1);
    Open(kLevel);
    for (int32_t group = 0; group < 4; ++group) {
      GameObject* spawners = runtime_->FindGameObject("Difficulty")->Child(std::to_string(group));
      ASSERT_NE(spawners, nullptr);
      EXPECT_EQ(spawners->ActiveSelf(), group == difficulty) << difficulty << " " << group;
    }
  }
  // This is the Level of the last round, whose store holds -1.
  Level* level = FindObjectOfType<Level>();
  for (auto [operation, stored] : {std::pair{&Level::ModoEasy, 0}, {&Level::ModoMedium, 1}, {&Level::ModoHard, 2},
                                   {&Level::ModoInsane, 3}}) {
    (level->*operation)();
    // The fallback of -9 equals none of the expected numbers, so an operation that stores nothing
    // under this key cannot pass.
    EXPECT_EQ(runtime_->Prefs().GetInt(Level::kLevelKey, -9), stored);
  }
}

TEST(StyleManager, ANegativeIndexGivesTheFirstSkinAndOnePastTheEndNone) {
  Runtime runtime({.name = "skins", .captureLog = true, .echoLog = false});
  RuntimeScope scope(runtime);
  GameObject& object = runtime.CreateGameObject("Skins");
  auto& first = object.AddComponent<GUISkinAsset>();
  auto& second = object.AddComponent<GUISkinAsset>();
  auto& styles = object.AddComponent<StyleManager>();
  // Two skins make 0 and 1 the valid indexes. The two ends differ on purpose: below 0 falls back
  // to the first skin, while 2 gives null and not the last skin, so a caller has to expect null.
  styles.Skins = {Ref<GUISkinAsset>(&first), Ref<GUISkinAsset>(&second)};
  EXPECT_EQ(styles.GetSkin(-3), &first);
  EXPECT_EQ(styles.GetSkin(0), &first);
  EXPECT_EQ(styles.GetSkin(1), &second);
  EXPECT_EQ(styles.GetSkin(2), nullptr);
}

TEST(GameMenu, EscapeOpensAndClosesItAndResumeCloses) {
  Runtime runtime({.name = "pause", .captureLog = true, .echoLog = false});
  RuntimeScope scope(runtime);
  Gui& gui = runtime.Service<Gui>();
  GameMenu& menu = runtime.CreateGameObject("Pause").AddComponent<GameMenu>();
  // The key goes down and up again before the frame runs, so the menu must notice a press that is
  // already over when it updates.
  auto escape = [&] {
    runtime.GetInput().SetKey(KeyCode::Escape, true);
    runtime.GetInput().SetKey(KeyCode::Escape, false);
    runtime.Step(0.02);
  };
  // The pointer is captured first, otherwise the later check that opening frees it would prove
  // nothing.
  MouseLock::SetMouseLocked(true);
  runtime.Step(0.02);
  EXPECT_FALSE(gui.Find(GuiDrawKind::Button, "Resume"));
  escape();
  EXPECT_TRUE(menu.Toggle);
  EXPECT_FALSE(MouseLock::MouseLocked()) << "opening frees the pointer";
  // An immediate-mode button exists only in a frame that draws it, so the opened menu gets one
  // more frame before Disconnect is looked for.
  runtime.Step(0.02);
  EXPECT_TRUE(gui.Find(GuiDrawKind::Button, "Disconnect"));
  escape();
  EXPECT_FALSE(menu.Toggle);
  EXPECT_TRUE(MouseLock::MouseLocked()) << "a second Escape captures it again";

  escape();
  runtime.Step(0.02);
  ASSERT_TRUE(gui.PressButton("Resume"));
  // The press is only answered when the menu draws its button again, hence the frame before the
  // checks.
  runtime.Step(0.02);
  EXPECT_FALSE(menu.Toggle);
  EXPECT_TRUE(MouseLock::MouseLocked()) << "Resume does the same in one click";
}

}  // namespace
}  // namespace morkel::test

namespace morkel::test {
namespace {

// The fade eases by Delay times the frame time, never past its target (the factor is clamped).
TEST(FadeComponent, TheOpacityEasesTowardsItsTargetAndNeverOvershoots) {
  Runtime runtime({.name = "fade", .captureLog = true, .echoLog = false});
  RuntimeScope scope(runtime);
  FadeComponent& fade = runtime.CreateGameObject("Fade").AddComponent<FadeComponent>();
  // Gives the new component a first frame of its own before the measured ones.
  runtime.Step(0.1);
  struct Case {
    float start, end, delay, after;
  };
  // The new opacity is start + (end - start) * min(1, delay * 0.1). From 1 to 0 at 2 the factor is
  // 0.2, which gives 0.8; from 0 to 1 at 5 it is 0.5. At 50 the factor would be 5, is clamped to 1
  // and lands exactly on the target.
  for (const Case& c : {Case{1, 0, 2, 0.8f}, Case{0, 1, 5, 0.5f}, Case{0, 1, 50, 1}, Case{0.5f, 0.5f, 3, 0.5f}}) {
    fade.Fade(c.start, c.end, c.delay);
    runtime.Step(0.1);
    EXPECT_FLOAT_EQ(fade.Alpha, c.after) << c.start << " to " << c.end << " at " << c.delay;
  }
  // Without a third argument the delay must be 1 again, not the 3 left by the last case.
  fade.Fade(1, 0);
  EXPECT_FLOAT_EQ(fade.Delay, 1);
  EXPECT_FALSE(FadeComponent::LevelLoading()) << "no session: nothing loads";
}

}  // namespace
}  // namespace morkel::test
