// roster_canvas_test.cpp: the roster scene played through its canvas screens on a real store file:
// creating (a badge appears last), choosing (remembered across runs), deleting (the badge and the
// entry's keys go), and the row of models that picks the next creation's model.
#include "game/character/character_manager.h"
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/save/player_save.h"
#include "game/ui/character_badge.h"
#include "game/ui/character_creator_canvas.h"
#include "game/ui/character_preview.h"
#include "game/ui/gui_character_preset.h"
#include "game/ui/panels_manager.h"
#include "runtime/prefs/prefs.h"
#include "runtime/ui/ui.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <memory>

namespace morkel::test {
namespace {

// Plays the roster scene by pressing its buttons and typing into its fields, then checks the
// badges, the open panel, the managers and the stored roster against each other. The store file
// lives in the test's own directory while runtimes come and go on it, so a Close followed by an
// Open acts as a restart of the game. The screen and panel pointers belong to the loaded scene,
// and Open looks them up again for each runtime. A last test outside the fixture checks the
// arithmetic that centres the model row.
class RosterCanvasTest : public ::testing::Test {
 protected:
  // The work sits in a void method because gtest's ASSERT macros return from the function they are
  // in, which a constructor does not allow.
  RosterCanvasTest() { Open(); }
  ~RosterCanvasTest() override { Close(); }
  void Open() {
    runtime_ = std::make_unique<Runtime>(RuntimeOptions{
        .name = "roster", .prefsPath = dir_.File("prefs.sqlite3"), .captureLog = true, .echoLog = false});
    // The scope refers to the runtime, so it is made after it and Close drops it first.
    scope_ = std::make_unique<RuntimeScope>(*runtime_);
    ASSERT_TRUE(runtime_->LoadSceneNow("roster"));
    Frames(3);
    screen_ = runtime_->FindObjectOfType<CharacterCreatorCanvas>();
    panels_ = runtime_->FindObjectOfType<PanelsManager>();
    ASSERT_NE(screen_, nullptr);
    ASSERT_NE(panels_, nullptr);
  }
  void Close() {
    // One more frame lets the store commit what the test last changed; the next Open reads it from
    // the file.
    Frames(1);
    scope_.reset();
    runtime_.reset();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) runtime_->Step(0.02);
  }
  // An object under the panels' root by its path ("NewCharacter/Name"), also an inactive one.
  GameObject& Find(const std::string& path) {
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    GameObject* object = panels_->GetGameObject().Child(path);
    EXPECT_NE(object, nullptr) << path;
    return *object;
  }
  // Fails with the path when the object has no button or the button does not take the press, then
  // gives the screens two frames to react.
  void Press(const std::string& path) {
    Button* button = Find(path).GetComponent<Button>();
    ASSERT_NE(button, nullptr) << path;
    ASSERT_TRUE(button->Press()) << path;
    Frames(2);
  }
  // The model row's item `model`, pressed, then the name typed and "Create" pressed.
  void Create(int model, const std::string& name) {
    // Opens the form directly, so a test can call this whichever panel is showing.
    panels_->OpenPanelByName("NewCharacter");
    Frames(2);
    GameObject& row = Find("NewCharacter/View/Row");
    ASSERT_GT(row.Children().size(), static_cast<size_t>(model));
    ASSERT_TRUE(row.Children()[model]->GetComponent<Button>()->Press());
    InputField* input = Find("NewCharacter/Name").GetComponent<InputField>();
    // Clears what an earlier Create typed, so the field holds this name alone; with an empty name
    // it stays empty.
    input->SetText("");
    input->Type(name);
    Frames(2);
    Press("NewCharacter/CreateButton");
  }
  // The badges shown, top to bottom.
  std::vector<CharacterBadge*> Badges() {
    std::vector<CharacterBadge*> badges;
    for (const auto& child : Find("LoadCharacter/List").Children())
      if (child->ActiveSelf()) badges.push_back(child->GetComponent<CharacterBadge>());
    return badges;
  }
  // Reads the entries through the save component, so a test can compare the badges with what is
  // stored.
  std::vector<CharacterSaveData> Roster() { return Morkel::playerSave()->LoadAllCharacters(); }

  // Outlives each runtime of the test, which is how the roster carries over a restart.
  TempDir dir_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<RuntimeScope> scope_;
  CharacterCreatorCanvas* screen_ = nullptr;
  PanelsManager* panels_ = nullptr;
};

TEST_F(RosterCanvasTest, ACreatedCharacterBecomesTheLastBadgeAndAnEmptyNameMakesNone) {
  EXPECT_TRUE(panels_->IsPanelOpened("NewCharacter")) << "an empty roster opens on the models";
  EXPECT_TRUE(Badges().empty());
  Create(1, "Anna");
  Create(4, "Bo");
  EXPECT_TRUE(panels_->IsPanelOpened("LoadCharacter"));
  std::vector<CharacterBadge*> badges = Badges();
  ASSERT_EQ(badges.size(), 2u);
  // Badges and stored entries share one order: position 1 is the second creation in both.
  EXPECT_EQ(badges[1]->CharacterData, Roster()[1]);
  EXPECT_EQ(badges[1]->GetGameObject().Name(), "Bo");
  EXPECT_EQ(badges[1]->GUIName->GetText(), "Bo");
  // The type label is the name of the model picked, and Bo was made from model 4.
  EXPECT_EQ(badges[1]->GUIType->GetText(), "Doctor");
  EXPECT_EQ(badges[1]->Index, 1);
  const float height = badges[0]->GetComponent<RectTransform>()->Height();
  // Each badge takes its height plus a gap of 5. Were a badge 60 high, the second would sit at y
  // -65 and the list would be 130 high for two.
  EXPECT_EQ(badges[1]->GetComponent<RectTransform>()->AnchoredPosition(), Vec2(5, -(height + 5)));
  EXPECT_FLOAT_EQ(Find("LoadCharacter/List").GetComponent<RectTransform>()->Height(), (height + 5) * 2);

  Create(2, "");
  EXPECT_EQ(Roster().size(), 2u);
  EXPECT_TRUE(panels_->IsPanelOpened("NewCharacter")) << "a refused name stays on the form";
  EXPECT_EQ(Find("NewCharacter/Message").GetComponent<Text>()->GetText(), "a character needs a name");
  EXPECT_EQ(Badges().size(), 2u);
}

TEST_F(RosterCanvasTest, ChoosingABadgeIsRememberedAndDeletingItTakesItsKeysAndClampsTheChoice) {
  Create(0, "Anna");
  Create(1, "Bo");
  Create(3, "Cy");
  // Kept from before the deletion, because the deleted entry's key is needed later to check that
  // its stored keys are gone.
  const std::vector<CharacterSaveData> roster = Roster();
  ASSERT_EQ(roster.size(), 3u);
  ASSERT_TRUE(Badges()[0]->GetComponent<Button>()->Press());
  Frames(2);
  // What is remembered is the position in the roster, counted from 0, while the game manager
  // receives the entry's key.
  EXPECT_EQ(runtime_->Prefs().GetInt(kRosterChoiceKey), 0);
  EXPECT_EQ(Morkel::gameManager()->CharacterKey, roster[0].CharacterKey);
  panels_->OpenPanelByName("LoadCharacter");
  Frames(2);
  ASSERT_TRUE(Badges()[2]->GetComponent<Button>()->Press());
  Frames(2);
  EXPECT_TRUE(panels_->IsPanelOpened("EnterWorld"));
  EXPECT_EQ(runtime_->Prefs().GetInt(kRosterChoiceKey), 2);
  EXPECT_EQ(Morkel::gameManager()->CharacterKey, roster[2].CharacterKey);
  // This is Cy's model, 3, not Cy's position in the roster, which is 2.
  EXPECT_EQ(Morkel::characterManager()->CharacterIndex, 3);
  EXPECT_EQ(Find("EnterWorld/Chosen").GetComponent<Text>()->GetText(), "Cy");

  // A restart on the same file: what the next checks see can come only from the store.
  Close();
  Open();
  EXPECT_EQ(Morkel::characterManager()->SelectedCharacter, roster[2]) << "the next visit preselects the third";
  panels_->OpenPanelByName("LoadCharacter");
  Frames(2);
  ASSERT_EQ(Badges().size(), 3u);
  // Deletes the entry that is also the remembered choice, so both the removal and the choice are
  // put to the test.
  ASSERT_TRUE(Badges()[2]->GetGameObject().Child("DeleteButton")->GetComponent<Button>()->Press());
  Frames(2);
  ASSERT_EQ(Badges().size(), 2u);
  EXPECT_EQ(Badges()[1]->CharacterData, roster[1]);
  EXPECT_EQ(Roster().size(), 2u);
  EXPECT_FALSE(runtime_->Prefs().HasKey(kCharacterNamePrefix + roster[2].CharacterKey));
  EXPECT_FALSE(runtime_->Prefs().HasKey(kCharacterIndexPrefix + roster[2].CharacterKey));
  // The list text must lose the key as well as the entry's own name and model keys.
  EXPECT_EQ(runtime_->Prefs().GetString(kCharactersKey).find(roster[2].CharacterKey), std::string::npos);
  screen_->RemoveCharacter(5);  // a stale badge's position: nothing happens
  EXPECT_EQ(Roster().size(), 2u);

  Close();
  Open();
  // The choice was position 2; with two entries left the highest position is 1, which is Bo.
  EXPECT_EQ(Morkel::characterManager()->SelectedCharacter, roster[1]) << "clamped to the shorter roster";
}

TEST_F(RosterCanvasTest, ABadgeWithoutANameDoesNothingWhenPressed) {
  Create(0, "Anna");
  CharacterBadge* badge = Badges()[0];
  badge->CharacterData.PlayerName.clear();
  // Creating Anna may have set this key already, so a marker value shows whether the press writes
  // to it.
  Morkel::gameManager()->CharacterKey = "untouched";
  // Calls the badge's handler directly, without going through its button.
  badge->PlayThisCharacter();
  Frames(1);
  EXPECT_EQ(Morkel::gameManager()->CharacterKey, "untouched");
  EXPECT_FALSE(panels_->IsPanelOpened("EnterWorld"));
}

TEST_F(RosterCanvasTest, TheModelRowPicksTheModelShowsItsDescriptionAndTurnsThePreview) {
  GameObject& row = Find("NewCharacter/View/Row");
  const std::vector<CharacterPreset>& presets = Morkel::characterManager()->CharacterPresets;
  ASSERT_EQ(row.Children().size(), presets.size());
  auto* doctor = row.Children()[4]->GetComponent<GUICharacterPreset>();
  EXPECT_EQ(doctor->Name->GetText(), "Doctor");
  EXPECT_EQ(doctor->Index, 4);
  PointerEventData pointer;
  // Only the pointer enters here; the description must change before anything is pressed.
  row.Children()[4]->GetComponent<EventTrigger>()->OnPointerEnter(pointer);
  EXPECT_EQ(Find("NewCharacter/Description").GetComponent<Text>()->GetText(), presets[4].Description);
  // An empty roster already opens on the models, so another panel is opened first; otherwise the
  // later check for "NewCharacter" would pass without the press doing anything.
  panels_->OpenPanelByName("EnterWorld");
  Frames(1);
  ASSERT_TRUE(row.Children()[2]->GetComponent<Button>()->Press());
  Frames(2);
  EXPECT_TRUE(panels_->IsPanelOpened("NewCharacter"));
  EXPECT_EQ(Morkel::characterManager()->characterCreate.CharacterIndex, 2);
  EXPECT_EQ(runtime_->FindObjectOfType<CharacterPreview>()->shownModel, 2);
}

TEST(GUICharacterPresetLoader, CentresARowNarrowerThanItsView) {
  struct Case {
    float view, item;
    size_t count;
    float margin;
  };
  // An item takes its width plus 5. Three of 130 take 405, leaving (600 - 405) / 2 = 97.5 on each
  // side; five take 675, which overflows 600 and exactly fills 675, so both give 0; no items leave
  // half the view, 300.
  for (const Case& c : {Case{600, 130, 3, (600 - 405) * 0.5f}, Case{600, 130, 5, 0}, Case{675, 130, 5, 0},
                        Case{600, 130, 0, 300}}) {
    const float margin = GUICharacterPresetLoader::Margin(c.view, c.item, c.count);
    EXPECT_FLOAT_EQ(margin, c.margin) << c.view << " " << c.item << " " << c.count;
    // For three items 97.5 + 405 + 97.5 is 600 again. A margin of 0 is left out because the row
    // may then be wider than its view.
    if (margin > 0) {  // equal margins either side
      EXPECT_FLOAT_EQ(margin + (c.item + 5) * static_cast<float>(c.count) + margin, c.view);
    }
  }
}

}  // namespace
}  // namespace morkel::test
