// immediate_hud_test.cpp: the immediate-mode parts of the HUD, read from the GUI's recorder: the vitals
// rows of the local character only, with guarded bars, and the aiming cross with its zoom and hit
// marker; and the question dialog's two buttons.
#include "game/character/character_living.h"
#include "game/character/character_system.h"
#include "game/character/fps_controller.h"
#include "game/character/mouse_lock.h"
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/network/popup.h"
#include "game/ui/character_hud.h"
#include "game/ui/crosshair.h"
#include "game/ui/popup_info.h"
#include "runtime/ui/ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morkel::test {
namespace {

// Steps a runtime in frames of 0.02 seconds and reads back what the GUI recorded in the latest
// one, so drawing is checked as lists of textures and labels without looking at pixels. The vitals
// and crosshair tests change component fields, step, and compare those records. The dialog test
// calls the two answer methods directly and looks at which callback ran.
constexpr double kFrame = 0.02;

class ImmediateHudTest : public ::testing::Test {
 protected:
  ImmediateHudTest() : runtime_({.name = "hud", .captureLog = true, .echoLog = false}), scope_(runtime_) {
    gui_ = &runtime_.Service<Gui>();
    auto& game = runtime_.CreateGameObject("Game").AddComponent<GameManager>();
    // This is the local user; a character counts as the player's own once its user ID is "me" too.
    game.UserID = "me";
    Morkel::Slots().gameManager = &game;
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime_.Step(kFrame);
  }
  // Records keep the order they were drawn in, so a test can pick one out by index.
  std::vector<GuiDrawRecord> Textures() const {
    std::vector<GuiDrawRecord> drawn;
    for (const GuiDrawRecord& record : gui_->Drawn())
      if (record.kind == GuiDrawKind::Texture) drawn.push_back(record);
    return drawn;
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> texts;
    for (const GuiDrawRecord& record : gui_->Drawn())
      if (record.kind == GuiDrawKind::Label) texts.push_back(record.plainText);
    return texts;
  }

  // The scope refers to the runtime, so it is declared after it and is destroyed first.
  Runtime runtime_;
  RuntimeScope scope_;
  Gui* gui_ = nullptr;
};

TEST_F(ImmediateHudTest, VitalsRowsShowTheLocalCharactersValuesWithBarsGuardedAgainstNoMaximum) {
  GameObject& player = runtime_.CreateGameObject("Character");
  auto& character = player.AddComponent<CharacterSystem>();
  auto& needs = player.AddComponent<CharacterLiving>();
  auto& rows = player.AddComponent<CharacterHUD>();
  rows.Icon_HP = rows.Icon_Food = rows.Icon_Water = "icon:heart:#D9483B";
  rows.Bg = "icon:square:#202020";
  rows.Bar_Health = rows.Bar_Food = rows.Bar_Water = "icon:square:#D9483B";
  character.SetNetID(1);
  Step();
  EXPECT_TRUE(Labels().empty()) << "not the local player's character: nothing";

  character.SetUserID("me");
  character.HP = 50;
  character.HPmax = 200;
  // Zero of zero would be an undefined share; the row must show "0 %" and a bar of no width.
  needs.Hungry = 0;
  needs.HungryMax = 0;
  Step(2);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"50 %", "0 %", "100 %"}));
  const float bottom = static_cast<float>(gui_->ScreenHeight());
  std::vector<GuiDrawRecord> drawn = Textures();
  // Three textures a row put the fills at indexes 2, 5 and 8.
  ASSERT_EQ(drawn.size(), 9u) << "an icon, a background and a fill per row";
  EXPECT_EQ(drawn[0].rect, Rect(40, bottom - 65, 50, 50));
  EXPECT_EQ(drawn[1].rect, Rect(100, bottom - 55, 100, 30));
  // The background is 100 wide, so 50 of 200 fills 100 * 50 / 200 = 25. The label above carries
  // the value 50 itself.
  EXPECT_EQ(drawn[2].rect, Rect(100, bottom - 55, 25, 30)) << "50 of 200";
  EXPECT_EQ(drawn[5].rect, Rect(280, bottom - 55, 0, 30)) << "no maximum: an empty bar";
  EXPECT_EQ(drawn[8].rect, Rect(460, bottom - 55, 100, 30));
}

TEST_F(ImmediateHudTest, TheCrossFollowsTheSightsAndTheHitMarkerStaysAfterTheLatestHit) {
  GameObject& root = runtime_.CreateGameObject("Player");
  auto& controller = root.AddComponent<FPSController>();
  GameObject& view = runtime_.CreateGameObject("View", &root);
  auto& cross = view.AddComponent<Crosshair>();
  cross.CrosshairImg = "reticle:cross:#FFFFFF";
  cross.CrosshairHit = "reticle:hit:#FF9900";
  MouseLock::SetMouseLocked(true);
  Step();
  // 33 / 2 is an integer division giving 16, and the exact comparison below needs that same
  // rounding: a screen 800 wide puts the left edge at 400 - 16 = 384.
  const float left = static_cast<float>(gui_->ScreenWidth() / 2 - 33 / 2);
  const float top = static_cast<float>(gui_->ScreenHeight() / 2 - 33 / 2);
  ASSERT_EQ(Textures().size(), 1u);
  EXPECT_EQ(Textures()[0].rect, Rect(left, top, 33, 33)) << "centred at its own size";

  // The controller sits on the parent of the cross's object, and its zoom flag decides which image
  // is drawn.
  controller.zooming = true;
  Step();
  EXPECT_TRUE(Textures().empty()) << "aiming without a zoom cross draws none, not the normal one";
  cross.CrosshairZoomImg = "reticle:dot:#FF9900";
  Step();
  EXPECT_EQ(Textures().size(), 1u);
  controller.zooming = false;

  cross.Hit();
  Step(5);  // 0.1 s
  cross.Hit();
  // Timed from the first hit, the marker would be gone by now, so seeing both textures proves that
  // the second hit restarted it.
  Step(8);  // 0.26 s after the first, 0.16 s after the second
  EXPECT_EQ(Textures().size(), 2u) << "the marker stays 0.2 s after the latest hit";
  // Now 0.22 s after the second hit, so the cross alone is left.
  Step(3);
  EXPECT_EQ(Textures().size(), 1u);

  MouseLock::SetMouseLocked(false);
  Step();
  EXPECT_TRUE(Textures().empty()) << "no cross over a menu";
}

TEST_F(ImmediateHudTest, TheDialogsButtonsRunTheirAnswerAndHideIt) {
  auto& service = runtime_.CreateGameObject("Popup").AddComponent<Popup>();
  GameObject& dialog = runtime_.CreateGameObject("Dialog");
  auto& view = dialog.AddComponent<PopUpInfo>();
  Step();
  struct Case {
    bool ok;
    bool withService;
    std::string answered;
  };
  // In the third case the view has no service, so neither answer may run, yet the dialog must
  // still hide.
  for (const Case& c : {Case{true, true, "yes"}, Case{false, true, "no"}, Case{true, false, ""}}) {
    std::string answered;
    // The previous case hid the dialog, so it is shown again first.
    dialog.SetActive(true);
    view.popup = c.withService ? &service : nullptr;
    // The callbacks refer to this pass's `answered`, so the answer has to be given before the pass
    // ends.
    service.Asking("Sure?", [&] { answered = "yes"; }, [&] { answered = "no"; });
    if (c.ok) view.Ok();
    else view.Close();
    EXPECT_EQ(answered, c.answered);
    EXPECT_FALSE(dialog.ActiveSelf());
  }
}

}  // namespace
}  // namespace morkel::test
