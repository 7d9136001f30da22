// after_dead_hud_test.cpp: the after-death panel's countdown text and respawn button.
#include "game/ui/after_dead_hud.h"

#include "game/core/morkel.h"
#include "game/network/player_manager.h"

#include <gtest/gtest.h>

#include <string>

namespace morkel::test {
namespace {

// A panel with a text and a button is wired to the HUD by hand, and the rows then run in order on
// that same panel: each writes the manager's two fields, steps one frame and reads the result. The
// fraction is cut off, not rounded, so 2.9 reads 2 and 0.98 reads 0, and a timer below zero still
// reads 0.
TEST(AfterDeadHUD, CountsDownWholeSecondsUnderAutoRespawnAndOtherwiseOffersTheButton) {
  Runtime runtime({.name = "dead", .captureLog = true, .echoLog = false});
  RuntimeScope scope(runtime);
  PlayerManager& manager = runtime.CreateGameObject("Players").AddComponent<PlayerManager>();
  manager.SetEnabled(false);  // the test writes the countdown itself
  Morkel::Slots().playerManager = &manager;
  GameObject& panel = runtime.CreateGameObject("Afterdead");
  Text& text = runtime.CreateGameObject("SpawnText", &panel).AddComponent<Text>();
  GameObject& button = runtime.CreateGameObject("SpawnButton", &panel);
  AfterDeadHUD& hud = panel.AddComponent<AfterDeadHUD>();
  hud.SpawnText = &text;
  hud.SpawnButton = &button;
  struct Case {
    bool automatic;
    float left;
    std::string text;
    bool button;
  };
  const Case cases[] = {
      {true, 2.9f, "respawn in 2 second", false}, {true, 1.02f, "respawn in 1 second", false},
      {true, 0.98f, "respawn in 0 second", false}, {true, -0.5f, "respawn in 0 second", false},
      {false, 2.9f, "", true},
  };
  // Since the panel is shared, the last row also proves that the text is emptied and the hidden
  // button comes back.
  for (const Case& c : cases) {
    manager.AutoRespawn = c.automatic;
    manager.respawnTimer = c.left;
    runtime.Step(0.02);
    EXPECT_EQ(text.GetText(), c.text) << c.left;
    EXPECT_EQ(button.ActiveSelf(), c.button) << c.left;
  }
}

}  // namespace
}  // namespace morkel::test
