// player_hud_canvas_test.cpp: the HUD's hot keys and mouse lock, its hiding while the local character
// is missing or dead, the bars and ammunition text, and the information text over world points.
#include "game/ui/player_hud_canvas.h"

#include "game/character/character_inventory.h"
#include "game/character/character_living.h"
#include "game/character/character_system.h"
#include "game/character/mouse_lock.h"
#include "game/core/morkel.h"
#include "game/items/item_data.h"
#include "game/network/player_manager.h"
#include "game/ui/value_bar.h"
#include "runtime/input/input.h"
#include "runtime/render/camera.h"
#include "runtime/ui/ui.h"

#include <gtest/gtest.h>

#include <string>

namespace morkel::test {
namespace {

// The information text test uses this step as its tolerance too, allowing two frames, 0.04 s,
// beyond the text's duration.
constexpr double kFrame = 0.02;

// Builds one bar whose references are full paths, so it works only as a child of HUD/Canvas. The
// fill is anchored and pivoted at the left edge and is 200 wide, which makes its width the shown
// fraction times 200.
std::string BarJson(const std::string& name) {
  std::string path = "HUD/Canvas/" + name;
  return R"({"name": ")" + name + R"(", "components": [{"type": "RectTransform", "sizeDelta": [200, 20]},
      {"type": "ValueBar", "Bar": {"object": ")" + path + R"(/Fill"}, "BarBG": {"object": ")" + path + R"("},
       "ValueText": {"object": ")" + path + R"(/Value"}}],
     "children": [{"name": "Fill", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
                    "anchorMax": [0, 1], "pivot": [0, 0.5], "sizeDelta": [200, 0]}, {"type": "Image"}]},
                  {"name": "Value", "components": [{"type": "Text"}]}]})";
}

// The page starts inactive, so a test that finds it open knows that something opened it.
std::string PanelJson(const std::string& name) {
  return R"({"name": ")" + name + R"(", "active": false, "components": [{"type": "PanelInstance"}]})";
}

// The player manager is disabled: these tests drive its character by hand.
std::string SceneJson() {
  // Afterdead is the first page and the only one that starts active, which lets a test see the HUD
  // close it at start. The key badge is a child of the information text, so it moves and hides
  // with it, and its position is relative to the text.
  return R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera", "fieldOfView": 60}]},
    {"name": "Players", "components": [{"type": "PlayerManager", "enabled": false}]},
    {"name": "HUD", "components": [{"type": "Canvas"},
       {"type": "PlayerHUDCanvas", "Canvas": {"object": "HUD/Canvas"}, "HPbar": {"object": "HUD/Canvas/Health"},
        "FoodBar": {"object": "HUD/Canvas/Food"}, "WaterBar": {"object": "HUD/Canvas/Water"},
        "AmmoText": {"object": "HUD/Canvas/Ammo"}, "Info": {"object": "HUD/Canvas/Info"},
        "InfoKey": {"object": "HUD/Canvas/Info/Key"}}],
     "children": [
       {"name": "Canvas", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                          "sizeDelta": [0, 0]}],
        "children": [)" + BarJson("Health") + ", " + BarJson("Food") + ", " + BarJson("Water") + R"(,
          {"name": "Ammo", "components": [{"type": "Text"}]},
          {"name": "Info", "active": false, "components": [{"type": "Text"}],
           "children": [{"name": "Key", "components": [{"type": "RectTransform", "sizeDelta": [28, 28]}]}]}]},
       {"name": "Afterdead", "components": [{"type": "PanelInstance"}]},
       )" + PanelJson("Inventory") + ", " + PanelJson("InGameMenu") + ", " + PanelJson("Scoreboard") + ", " +
         PanelJson("Craft") + R"(]},
    {"name": "Locator", "components": [{"type": "MorkelManager"}]}]})";
}

// Keeps the character apart from the HUD until Play is called, so a test can look at the HUD
// without a local character first. Life, needs and inventory are then changed directly on the
// components, and a step lets the HUD pick them up.
class PlayerHUDCanvasTest : public ::testing::Test {
 protected:
  // The HUD and the player manager are looked up only after the scene has loaded. The character is
  // created but not yet made the playing one.
  PlayerHUDCanvasTest() : runtime_({.name = "hud", .captureLog = true, .echoLog = false}), scope_(runtime_) {
    EXPECT_TRUE(runtime_.LoadSceneFromText("hud", SceneJson()));
    hud_ = Morkel::Hud();
    manager_ = Morkel::playerManager();
    GameObject& player = runtime_.CreateGameObject("Character");
    character_ = &player.AddComponent<CharacterSystem>();
    needs_ = &player.AddComponent<CharacterLiving>();
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime_.Step(kFrame);
  }
  // A tap of `key`, seen by the next frame.
  void Press(KeyCode key) {
    // Down and up are both set before the step, so the tap must be noticed although the key is
    // already released when the frame runs.
    runtime_.GetInput().SetKey(key, true);
    runtime_.GetInput().SetKey(key, false);
    Step();
  }
  // Makes the character the local one; the HUD notices it during the frame that follows.
  void Play() {
    manager_->PlayingCharacter = character_;
    Step();
  }
  // Looks at the canvas object itself, whose active flag is separate from those of the pages
  // beside it.
  bool CanvasShown() const { return hud_->Canvas->GetGameObject().ActiveSelf(); }
  bool InfoShown() const { return hud_->Info->GetGameObject().ActiveSelf(); }

  Runtime runtime_;
  RuntimeScope scope_;
  PlayerHUDCanvas* hud_ = nullptr;
  PlayerManager* manager_ = nullptr;
  CharacterSystem* character_ = nullptr;
  CharacterLiving* needs_ = nullptr;
};

TEST_F(PlayerHUDCanvasTest, HotKeysTogglePanelsOneAtATimeAndFreeTheMouseForMenus) {
  ASSERT_NE(hud_, nullptr);
  ASSERT_NE(manager_, nullptr);
  Play();
  EXPECT_FALSE(hud_->IsPanelOpened("Afterdead")) << "the HUD starts with its first page closed";
  EXPECT_TRUE(MouseLock::MouseLocked());
  struct Case {
    KeyCode key;
    bool inventory, menu, scoreboard, locked;
  };
  // The rows form one sequence, each starting from the state the row before left. In the fourth,
  // Escape replaces the open inventory with the menu in one press; in the last, Tab replaces the
  // inventory with the scoreboard and locks the mouse again, since the scoreboard leaves it
  // locked.
  const Case cases[] = {
      {KeyCode::E, true, false, false, false},      {KeyCode::E, false, false, false, true},
      {KeyCode::E, true, false, false, false},      {KeyCode::Escape, false, true, false, false},
      {KeyCode::Escape, false, false, false, true}, {KeyCode::Tab, false, false, true, true},
      {KeyCode::E, true, false, false, false},      {KeyCode::Tab, false, false, true, true},
  };
  for (const Case& c : cases) {
    Press(c.key);
    SCOPED_TRACE(KeyCodeName(c.key));
    EXPECT_EQ(hud_->IsPanelOpened("Inventory"), c.inventory);
    EXPECT_EQ(hud_->IsPanelOpened("InGameMenu"), c.menu);
    EXPECT_EQ(hud_->IsPanelOpened("Scoreboard"), c.scoreboard);
    EXPECT_EQ(MouseLock::MouseLocked(), c.locked);
  }
  // Opened by name, as no key in the table leads to it. The mouse lock is read only after a
  // further frame.
  hud_->OpenPanelByName("Craft");
  Step();
  EXPECT_FALSE(MouseLock::MouseLocked()) << "an open crafting panel needs the pointer too";
}

TEST_F(PlayerHUDCanvasTest, TheCanvasShowsOnlyWhileTheLocalCharacterLivesAndHotKeysStopMeanwhile) {
  Step();
  EXPECT_FALSE(CanvasShown()) << "no character yet";
  Play();
  EXPECT_TRUE(CanvasShown());
  EXPECT_EQ(hud_->living.Get(), needs_);
  // Death is only a flag here: the character object still exists, yet the HUD must hide its canvas
  // and drop its reference to the needs.
  character_->IsAlive = false;
  Step();
  EXPECT_FALSE(CanvasShown());
  EXPECT_EQ(hud_->living.Get(), nullptr);
  // The press comes while the character is dead and must have no effect, not even a delayed one
  // once it lives again.
  Press(KeyCode::E);
  EXPECT_FALSE(hud_->IsPanelOpened("Inventory"));
  // Revival and key press share one frame: the HUD has to show the canvas and accept the key in
  // that same step.
  character_->IsAlive = true;
  Press(KeyCode::E);
  EXPECT_TRUE(CanvasShown());
  EXPECT_TRUE(hud_->IsPanelOpened("Inventory"));
  // The player manager still refers to the character after this, so the HUD has to treat a
  // destroyed object like none at all.
  Runtime::Current().Destroy(&character_->GetGameObject());
  Step(2);
  EXPECT_FALSE(CanvasShown()) << "a destroyed character counts as missing";
}

TEST_F(PlayerHUDCanvasTest, BarsAndAmmunitionFollowTheCharacter) {
  // The maximum differs from 100 on purpose: 50 of 200 must fill a quarter of the bar, where a
  // fixed maximum of 100 would fill half.
  character_->HP = 50;
  character_->HPmax = 200;
  needs_->Hungry = 30;
  needs_->Water = 75;
  GameObject& view = runtime_.CreateGameObject("Rifle view");
  FPSItemEquipment& equipment = view.AddComponent<FPSItemEquipment>();
  equipment.Info = "12/30";
  CharacterInventory& inventory = character_->GetGameObject().AddComponent<CharacterInventory>();
  // The ammunition text takes a chain of links: from the character to its inventory, on to the
  // equipment, and to that object's Info string, which is shown as it stands.
  inventory.FPSEquipment = &equipment;
  character_->inventory = &inventory;
  Play();
  Step();  // survival needs are found on the first frame, shown from the second
  struct Bar {
    ValueBar* bar;
    float value, max;
  };
  for (const Bar& b : {Bar{hud_->HPbar.Get(), 50, 200}, Bar{hud_->FoodBar.Get(), 30, 100},
                       Bar{hud_->WaterBar.Get(), 75, 100}}) {
    EXPECT_EQ(b.bar->Value, b.value);
    EXPECT_EQ(b.bar->ValueMax, b.max);
    // With a full width of 200, health gives 200 * 50 / 200 = 50, food 200 * 30 / 100 = 60 and
    // water 200 * 75 / 100 = 150.
    EXPECT_FLOAT_EQ(b.bar->Bar->Width(), 200 * b.value / b.max);
    EXPECT_EQ(b.bar->ValueText->GetText(), std::to_string(static_cast<int>(b.value)));
  }
  EXPECT_EQ(hud_->AmmoText->GetText(), "12/30");
  character_->HP = 100;
  Step();
  // 100 of 200 is half the bar, 100 wide; the fill must follow a change made after the first
  // display.
  EXPECT_FLOAT_EQ(hud_->HPbar->Bar->Width(), 100);
}

TEST_F(PlayerHUDCanvasTest, AnInformationTextStaysAboutATenthOfASecondAfterItsLastRequest) {
  Play();
  Camera* camera = Camera::Main();
  ASSERT_NE(camera, nullptr);
  // The middle of the view at depth 10, a point the camera is sure to see.
  Vec3 ahead = camera->ViewportToWorldPoint({0.5f, 0.5f, 10});
  // Items ask through the message; the text and its place arrive together.
  hud_->GetGameObject().SendMessage("ShowInfo", HudInfo{"Apple x 2", ahead});
  // Checked without a step: the request itself shows the text, before the next frame runs.
  EXPECT_TRUE(InfoShown());
  EXPECT_EQ(hud_->Info->GetText(), "Apple x 2");
  double asked = Time::Now();
  double lastShown = asked;
  // Fifteen frames are 0.3 s. The loop keeps the last moment the text was seen, which brackets its
  // duration from both sides: no shorter than kInfoDuration, apart from rounding, and at most two
  // frames longer.
  for (int frame = 0; frame < 15; ++frame) {
    Step();
    if (InfoShown()) lastShown = Time::Now();
  }
  EXPECT_GE(lastShown - asked, PlayerHUDCanvas::kInfoDuration - 1e-9);
  EXPECT_LE(lastShown - asked, PlayerHUDCanvas::kInfoDuration + 2 * kFrame);
  EXPECT_FALSE(InfoShown());
}

TEST_F(PlayerHUDCanvasTest, AnInformationTextShowsOnlyForWhatIsAheadAndOutsidePanelsWithItsKeyBeside) {
  Play();
  Camera* camera = Camera::Main();
  ASSERT_NE(camera, nullptr);
  ASSERT_TRUE(hud_->InfoKey) << "the HUD has the interaction key's badge";
  hud_->ShowInfo("Apple x 2\n Press the Pickup button", camera->ViewportToWorldPoint({0.5f, 0.5f, 10}));
  EXPECT_TRUE(InfoShown());
  EXPECT_EQ(hud_->Info->GetText(), "Apple x 2\n Press the Pickup button") << "the item's own text";
  // The badge's x is measured from the text, so a negative value puts it on the left. The longer
  // text below must push it further left than this.
  float shortKey = hud_->InfoKey->AnchoredPosition().x;
  EXPECT_LT(shortKey, 0) << "left of the text";
  hud_->ShowInfo("A much longer information text", camera->ViewportToWorldPoint({0.5f, 0.5f, 10}));
  EXPECT_LT(hud_->InfoKey->AnchoredPosition().x, shortKey) << "beside the text, however long";
  // Lets the earlier text run out, so that the next two checks cannot see a leftover of it.
  Step(15);
  ASSERT_FALSE(InfoShown());

  // The same spot in the view but with depth -10. A point behind the camera can still project onto
  // the screen, so its depth has to be checked as well.
  hud_->ShowInfo("Behind", camera->ViewportToWorldPoint({0.5f, 0.5f, -10}));
  EXPECT_FALSE(InfoShown()) << "a thing behind the camera shows no text";
  // Toggling opens the inventory. The point requested next is the one that showed a text before,
  // so the open panel is the only difference.
  hud_->TogglePanelByName("Inventory");
  hud_->ShowInfo("Under a panel", camera->ViewportToWorldPoint({0.5f, 0.5f, 10}));
  EXPECT_FALSE(InfoShown()) << "no text shows through an open panel";
}

TEST_F(PlayerHUDCanvasTest, WorldPointsMapToHudPointsAroundTheCanvasCentre) {
  Play();
  Camera* camera = Camera::Main();
  ASSERT_NE(camera, nullptr);
  // The expected points are derived from the canvas's actual size, so the test does not depend on
  // a certain resolution.
  Vec2 size = hud_->Canvas->Size();
  ASSERT_GT(size.x, 0);
  struct Case {
    Vec2 viewport, hud;
  };
  // HUD points are measured from the canvas's centre: the view's middle maps to (0, 0), its left
  // edge to x = -size.x / 2 and its upper right corner to half the size on both axes.
  for (const Case& c : {Case{{0.5f, 0.5f}, {0, 0}}, Case{{0, 0.5f}, {-size.x / 2, 0}},
                        Case{{1, 1}, {size.x / 2, size.y / 2}}}) {
    Vec2 point = hud_->GetWorldSpaceUIposition(camera->ViewportToWorldPoint({c.viewport.x, c.viewport.y, 10}));
    EXPECT_NEAR(point.x, c.hud.x, 0.01f) << c.viewport.x << ", " << c.viewport.y;
    EXPECT_NEAR(point.y, c.hud.y, 0.01f) << c.viewport.x << ", " << c.viewport.y;
  }
  // This point maps to y = 0, so the text's own y is exactly the raise that ShowInfo adds.
  hud_->ShowInfo("Door", camera->ViewportToWorldPoint({0, 0.5f, 10}));
  EXPECT_NEAR(hud_->Info->GetRectTransform().AnchoredPosition().x, -size.x / 2, 0.01f);
  EXPECT_NEAR(hud_->Info->GetRectTransform().AnchoredPosition().y, PlayerHUDCanvas::kInfoRaise, 0.01f)
      << "the text stands above the thing, not on it";
  camera->GetGameObject().SetActive(false);
  // Without a camera nothing can be projected; the result is the zero point, whatever world point
  // is passed.
  EXPECT_EQ(hud_->GetWorldSpaceUIposition({3, 4, 5}), Vec2(0, 0)) << "no main camera";
}

}  // namespace
}  // namespace morkel::test
