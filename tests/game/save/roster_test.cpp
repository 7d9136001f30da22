// roster_test.cpp: the roster played through its immediate-mode screens on a real store file:
// creating, choosing (remembered across runs), refusing names and deleting; the character manager's
// choice; the five models' looks.
#include "game/character/character_manager.h"
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/save/player_save.h"
#include "game/ui/character_creator.h"
#include "runtime/prefs/prefs.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/ui/ui.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <set>

namespace morkel::test {
namespace {

// Drives the immediate-mode roster screens by the text of their buttons and follows them through
// the creator's State: 0 is the starting screen, 1 the models, 2 the name form and 3 the list.
// Creating moves from the models to the form and ends in the list, and choosing a row returns to
// 0. Closing and opening again on the same store file stands for a restart. Other tests go
// straight to the character manager, look at the models' colours, and compare the managers in the
// scene files.
class RosterTest : public ::testing::Test {
 protected:
  RosterTest() { Open(); }
  ~RosterTest() override { Close(); }
  void Open() {
    runtime_ = std::make_unique<Runtime>(RuntimeOptions{
        .name = "roster", .prefsPath = dir_.File("prefs.sqlite3"), .captureLog = true, .echoLog = false});
    scope_ = std::make_unique<RuntimeScope>(*runtime_);
    // The result is not needed here; the call makes sure the Gui exists before the scene's first
    // frame.
    runtime_->Service<Gui>();
    ASSERT_TRUE(runtime_->LoadSceneNow("roster_immediate"));
    Frames(2);
    creator_ = runtime_->FindObjectOfType<CharacterCreator>();
    ASSERT_NE(creator_, nullptr);
  }
  void Close() {
    // The last frame lets the store commit, then the scope goes before the runtime it refers to.
    Frames(1);
    scope_.reset();
    runtime_.reset();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) runtime_->Step(0.02);
  }
  Gui& Screen() { return runtime_->Service<Gui>(); }
  // Presses the button once it has slid into view.
  void Press(const std::string& button) {
    // Buttons slide in, so a press can miss at first. It tries on up to 60 frames of 0.02 s, about
    // 1.2 s, and steps only after a miss. A button that never comes is reported with the state the
    // creator was in.
    bool pressed = false;
    for (int frame = 0; frame < 60 && !pressed; ++frame) {
      pressed = Screen().PressButton(button);
      if (!pressed) Frames(1);
    }
    ASSERT_TRUE(pressed) << "no button \"" << button << "\" in state " << creator_->State;
    Frames(2);
  }
  // Creates a character of model `model` named `name` from the screens, from any state.
  void Create(const std::string& model, const std::string& name) {
    // The order of the two checks matters: closing the list leads to state 0, where the second
    // check then presses "Create" to reach the models. From state 1 neither applies.
    if (creator_->State == 3) Press("Close");
    if (creator_->State == 0) Press("Create");
    Press(model);
    ASSERT_EQ(creator_->State, 2);
    // The form edits the game manager's name, so it is emptied and a frame passes before typing;
    // otherwise the new text could join the previous character's name.
    Morkel::gameManager()->UserName.clear();
    Frames(1);
    ASSERT_TRUE(Screen().TypeText(CharacterCreator::kNameControl, name));
    Frames(2);
    Press("Create");
  }
  // Read from the save component, not from the creator, so the checks do not depend on what the
  // screen remembers.
  std::vector<CharacterSaveData> Roster() { return Morkel::playerSave()->LoadAllCharacters(); }

  TempDir dir_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<RuntimeScope> scope_;
  CharacterCreator* creator_ = nullptr;
};

TEST_F(RosterTest, CreatedCharactersComeLastAndTheChoiceIsRememberedUntilItIsDeleted) {
  EXPECT_EQ(creator_->State, 1) << "an empty roster opens on the models";
  EXPECT_FALSE(Screen().Find(GuiDrawKind::Button, "Cancel")) << "nothing to go back to yet";
  Create("Farmer", "Anna");
  Create("Doctor", "Bo");
  Create("Nu New", "Cy");
  ASSERT_EQ(creator_->State, 3);
  std::vector<CharacterSaveData> roster = Roster();
  ASSERT_EQ(roster.size(), 3u);
  EXPECT_EQ(roster[2].PlayerName, "Cy") << "the new entry is the last";
  // The model buttons stand for positions in the catalogue: "Farmer" is 1 and "Doctor" is 4.
  EXPECT_EQ(roster[0].CharacterIndex, 1);
  EXPECT_EQ(roster[1].CharacterIndex, 4);

  // A row's button carries the character's name. Choosing it stores position 2 and hands the name,
  // key and model to the managers.
  Press("Cy");
  EXPECT_EQ(creator_->State, 0);
  EXPECT_EQ(runtime_->Prefs().GetInt(kRosterChoiceKey), 2);
  EXPECT_EQ(Morkel::gameManager()->UserName, "Cy");
  EXPECT_EQ(Morkel::gameManager()->CharacterKey, roster[2].CharacterKey);
  EXPECT_EQ(Morkel::characterManager()->CharacterIndex, 3);

  // Nothing is pressed after the restart, so the preselected entry comes from the stored position.
  Close();
  Open();
  EXPECT_EQ(creator_->State, 0);
  EXPECT_EQ(creator_->current, roster[2]) << "the next visit preselects the third entry";
  EXPECT_EQ(Morkel::gameManager()->CharacterKey, roster[2].CharacterKey);

  Press("Characters");
  Press("X");  // the first row's
  // Deleting asks first, and "No" must leave all three entries.
  Press("No");
  EXPECT_EQ(Roster().size(), 3u);
  // The third row's "X": press the last one drawn.
  const GuiDrawRecord* last = nullptr;
  // Each row's button has the same text, so pressing by text cannot pick a row. Scanning the drawn
  // records and keeping the last match gives the bottom row. The pointer is into the frame's
  // records, so it is used before another frame is stepped.
  for (const GuiDrawRecord& record : Screen().Drawn())
    if (record.kind == GuiDrawKind::Button && record.text == "X") last = &record;
  ASSERT_NE(last, nullptr);
  // Clicks the middle of the rectangle: for x 100 and width 20 that is 110.
  Screen().ClickAt({last->rect.x + last->rect.width / 2, last->rect.y + last->rect.height / 2});
  Frames(2);
  Press("Yes");
  roster = Roster();
  ASSERT_EQ(roster.size(), 2u);
  EXPECT_EQ(roster[1].PlayerName, "Bo");
  // The deleted entry was the chosen one at position 2; two entries remain, so the choice falls to
  // 1, Bo.
  EXPECT_EQ(creator_->indexCharacter, 1) << "clamped to the shorter roster";
  EXPECT_EQ(creator_->current.PlayerName, "Bo");
}

TEST_F(RosterTest, NamesThatAreEmptyOrHoldASeparatorAreRefusedWithTheReason) {
  Create("Policeman", "Te^ss");
  // Create's last press is refused, so the creator stays on the name form and the reason is drawn
  // as a label there.
  EXPECT_EQ(creator_->State, 2);
  EXPECT_TRUE(Roster().empty());
  EXPECT_TRUE(Screen().Find(GuiDrawKind::Label, NameRefusal("Te^ss")));
  // The refused name is still in the form, so it is emptied before the second attempt, this time
  // for the other reason.
  Morkel::gameManager()->UserName.clear();
  Frames(1);
  Press("Create");
  EXPECT_TRUE(Screen().Find(GuiDrawKind::Label, "a character needs a name"));
  EXPECT_TRUE(Roster().empty());

  // The manager refuses such names itself, so callers that bypass the screens meet the same rule
  // and find the reason in Refusal.
  CharacterManager& characters = *Morkel::characterManager();
  EXPECT_FALSE(characters.CreateCharacter("a,b"));
  EXPECT_EQ(characters.Refusal, NameRefusal("a,b"));
  characters.SelectCreateCharacter(3);
  EXPECT_TRUE(characters.CreateCharacter("Dee"));
  // Creating also makes the new entry current: its key is already the game manager's CharacterKey.
  EXPECT_EQ(Roster().back(), (CharacterSaveData{"Dee", Morkel::gameManager()->CharacterKey, 3}));
  // Five models have positions 0 to 4, so 9 becomes 4, and the selected prefab must follow the
  // clamped position.
  characters.SetupCharacter({.PlayerName = "Far", .CharacterKey = "KF", .CharacterIndex = 9});
  EXPECT_EQ(characters.CharacterIndex, 4) << "a model past the catalogue is clamped";
  EXPECT_EQ(characters.CharacterSelected.Get(), characters.CharacterPresets[4].CharacterPrefab.Get());
}

TEST_F(RosterTest, TheFiveModelsEachHaveTheirOwnLook) {
  const std::vector<CharacterPreset>& presets = Morkel::characterManager()->CharacterPresets;
  ASSERT_EQ(presets.size(), 5u);
  // Equal looks collapse into one entry of the set, so a size of five means five different torso
  // colours.
  std::set<std::string> looks;
  for (const CharacterPreset& preset : presets) {
    // A preset without a prefab ends as a null torso too, and the check below names the preset.
    GameObject* torso = preset.CharacterPrefab ? preset.CharacterPrefab->Child("Body/Torso") : nullptr;
    ASSERT_NE(torso, nullptr) << preset.Name;
    Color color = torso->GetComponent<MeshRenderer>()->GetMaterial().color;
    // std::to_string keeps six decimals, so colours closer than that count as the same look.
    looks.insert(std::to_string(color.r) + "," + std::to_string(color.g) + "," + std::to_string(color.b));
  }
  EXPECT_EQ(looks.size(), 5u);
}

// The roster scenes carry their own copy of the first scene's managers (the game starts from it):
// the copy must not fall behind.
TEST(RosterScene, HoldsTheFirstScenesManagersAsTheyAre) {
  // Collects the objects named "Managers" or "Locator" in file order. They are compared as parsed
  // JSON, so spacing and the order of keys do not matter, while values and the order of array
  // elements do.
  auto managers = [](const std::string& scene) {
    std::ifstream file(std::string(MORKEL_DEFAULT_CONTENT_DIR) + "/scenes/" + scene + ".json");
    nlohmann::json objects = nlohmann::json::parse(file)["objects"];
    nlohmann::json found;
    for (const nlohmann::json& object : objects)
      if (object["name"] == "Managers" || object["name"] == "Locator") found.push_back(object);
    return found;
  };
  EXPECT_EQ(managers("roster"), managers("bootstrap"));
  EXPECT_EQ(managers("roster_immediate"), managers("bootstrap"));
}

}  // namespace
}  // namespace morkel::test
