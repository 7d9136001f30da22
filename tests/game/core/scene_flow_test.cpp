// scene_flow_test.cpp: the way through the program's scenes on the real content: the splash moves on
// to the main menu, the menu's buttons lead to a playing character in the Forest, the level holds one
// pause menu, and a disconnect goes back to the main menu with the pointer free.
#include "game/character/character_system.h"
#include "game/ai/enemy_spawner.h"
#include "game/character/mouse_lock.h"
#include "game/core/game_menu.h"
#include "game/core/game_menu_canvas.h"
#include "game/core/level.h"
#include "game/core/main_menu_manager.h"
#include "game/core/next_scene.h"
#include "game/network/player_manager.h"
#include "game/ui/player_hud_canvas.h"
#include "runtime/input/input.h"
#include "runtime/ui/widgets.h"
#include "tests/game/game_machines.h"

#include <string>

namespace morkel::test {
namespace {

class SceneFlowTest : public GameMachines {
 protected:
  Runtime& Player() {
    Runtime& machine = Machine("player");
    On(machine, [&] { ReturnToMainMenuAfterSessions(NetworkOf(machine)); });
    return machine;
  }
  void Load(Runtime& machine, const char* scene) {
    On(machine, [&] { machine.LoadScene(scene); });
    Step(2);
  }
  void Tap(Runtime& machine, KeyCode key) {
    machine.GetInput().SetKey(key, true);
    machine.GetInput().SetKey(key, false);
    Step(1);
  }
  // Presses the active button whose label reads `label`, once it shows (panels slide in).
  void Press(Runtime& machine, const std::string& label) {
    for (int frame = 0; frame < 60; ++frame) {
      Button* found = nullptr;
      On(machine, [&] {
        for (Button* button : FindObjectsOfType<Button>())
          for (Text* text : button->GetComponentsInChildren<Text>())
            if (text->GetText() == label && button->IsActiveAndEnabled()) found = button;
        if (found) found->Press();
      });
      Step(1);
      if (found) {
        Step(10);
        return;
      }
    }
    ADD_FAILURE() << "no button \"" << label << "\" in " << machine.ActiveSceneName();
  }
  bool PanelOpen(Runtime& machine, const std::string& name) {
    bool open = false;
    On(machine, [&] {
      if (auto* menu = FindObjectOfType<MainMenuManager>()) open = menu->IsPanelOpened(name);
    });
    return open;
  }
  bool MouseLockIn(Runtime& machine) {
    bool locked = false;
    On(machine, [&] { locked = MouseLock::MouseLocked(); });
    return locked;
  }
  CharacterSystem* Playing(Runtime& machine) {
    CharacterSystem* character = nullptr;
    On(machine, [&] {
      if (PlayerManager* players = Morkel::playerManager()) character = players->PlayingCharacter.Get();
    });
    return character;
  }
};

TEST_F(SceneFlowTest, TheSplashMovesOnAfterSixSecondsOrAtAKey) {
  Runtime& waiting = Player();
  Load(waiting, kSplashScene);
  ASSERT_EQ(waiting.ActiveSceneName(), kSplashScene);
  StepSeconds(5.8);
  EXPECT_EQ(waiting.ActiveSceneName(), kSplashScene);
  StepSeconds(0.4);
  EXPECT_EQ(waiting.ActiveSceneName(), kMainMenuScene);

  Runtime& hurried = Machine("hurried");
  Load(hurried, kSplashScene);
  StepSeconds(1);
  Tap(hurried, KeyCode::Space);
  Step(1);
  EXPECT_EQ(hurried.ActiveSceneName(), kMainMenuScene);
}

// The whole way a player goes: Single, a new character, the Forest, the pause menu, the way out, and
// in again.
TEST_F(SceneFlowTest, TheMenuLeadsToAPlayingCharacterAndADisconnectBackToTheMenu) {
  Runtime& player = Player();
  Load(player, kMainMenuScene);
  ASSERT_EQ(player.ActiveSceneName(), kMainMenuScene);
  EXPECT_FALSE(MouseLockIn(player));
  EXPECT_TRUE(PanelOpen(player, "Home"));

  Press(player, "Single player");
  EXPECT_TRUE(PanelOpen(player, "NewCharacter")) << "an empty roster asks for a character";
  Press(player, "Farmer");
  On(player, [&] {
    player.FindGameObject("Menu/NewCharacter/Name")->GetComponent<InputField>()->SetText("Anna");
  });
  Press(player, "Create");
  ASSERT_TRUE(PanelOpen(player, "LoadCharacter"));
  Press(player, "Anna");
  ASSERT_TRUE(PanelOpen(player, "EnterWorld"));
  Press(player, "Enter world");
  EXPECT_TRUE(Logged(player, "Single Player Game"));
  for (int frame = 0; frame < 300 && !Playing(player); ++frame) Step(1);
  ASSERT_NE(Playing(player), nullptr) << "a playing character in the level";
  EXPECT_EQ(player.ActiveSceneName(), "Forest");
  EXPECT_EQ(GameOf(player).UserName, "Anna");

  // One Escape opens exactly one pause menu (the HUD's), the second captures the pointer again.
  On(player, [&] {
    EXPECT_TRUE(FindObjectsOfType<GameMenu>().empty());
    EXPECT_TRUE(FindObjectsOfType<GameMenuCanvas>().empty());
    MouseLock::SetMouseLocked(true);
  });
  Tap(player, KeyCode::Escape);
  Step(10);
  On(player, [&] {
    EXPECT_TRUE(Morkel::Hud()->IsPanelOpened("InGameMenu"));
    EXPECT_FALSE(MouseLock::MouseLocked());
  });
  Tap(player, KeyCode::Escape);
  Step(10);
  On(player, [&] {
    EXPECT_FALSE(Morkel::Hud()->IsPanelOpened("InGameMenu"));
    EXPECT_TRUE(MouseLock::MouseLocked());
  });

  // A pause menu's "Disconnect": the session ends, the pointer is free and the main menu loads.
  On(player, [&] { player.CreateGameObject("Pause").AddComponent<GameMenuCanvas>().Disconnect(); });
  Step(3);
  EXPECT_FALSE(NetworkOf(player).IsNetworkActive());
  EXPECT_FALSE(MouseLockIn(player));
  EXPECT_EQ(player.ActiveSceneName(), kMainMenuScene);
  EXPECT_TRUE(PanelOpen(player, "Home"));

  // And in again, with the character made before: the roster lists it.
  Press(player, "Single player");
  ASSERT_TRUE(PanelOpen(player, "LoadCharacter"));
  Press(player, "Anna");
  Press(player, "Enter world");
  for (int frame = 0; frame < 300 && !Playing(player); ++frame) Step(1);
  EXPECT_NE(Playing(player), nullptr) << "a second session from the same menu";
  EXPECT_EQ(player.ActiveSceneName(), "Forest");
}

}  // namespace
}  // namespace morkel::test

namespace morkel::test {
namespace {

// Each way to start a session sets its type and goes on to the character screens (with an empty
// roster, the new character's), the match list to its own; the address typed under "Join by address"
// is the one joined.
TEST_F(SceneFlowTest, EachSessionButtonChoosesItsTypeAndItsNextScreen) {
  Runtime& player = Player();
  Load(player, kMainMenuScene);
  struct Case {
    const char* button;
    MorkelGameType type;
    const char* next;
    bool matchmaker;
  };
  for (const Case& c : {Case{"Host online", MorkelGameType::HostOnline, "NewCharacter", true},
                        Case{"Host on the network", MorkelGameType::HostLan, "NewCharacter", false},
                        Case{"Join by address", MorkelGameType::Connect, "NewCharacter", false},
                        Case{"Single player", MorkelGameType::Single, "NewCharacter", false}}) {
    Press(player, c.button);
    EXPECT_TRUE(PanelOpen(player, c.next)) << c.button;
    On(player, [&] {
      MainMenuManager* menu = FindObjectOfType<MainMenuManager>();
      EXPECT_EQ(menu->StartType, c.type) << c.button;
      EXPECT_EQ(NetworkOf(player).MatchMaker() != nullptr, c.matchmaker) << c.button;
      menu->OpenPanelByName("Home");
    });
    Step(10);
    EXPECT_TRUE(PanelOpen(player, "Home")) << c.button;
  }
  Press(player, "Match list");
  EXPECT_TRUE(PanelOpen(player, "FindGame"));
  On(player, [&] { FindObjectOfType<MainMenuManager>()->OpenPanelByName("Home"); });
  Step(10);
  On(player, [&] { player.FindGameObject("Menu/Home/Address")->GetComponent<InputField>()->SetText("10.1.2.3"); });
  EXPECT_EQ(NetworkOf(player).NetworkAddress, "10.1.2.3");
}

// The host's stored difficulty wakes one of the Forest's four spawner groups, whose zones then run on
// the server; a joining client keeps none of them.
TEST_F(SceneFlowTest, TheForestsDifficultyWakesItsSpawnerGroupOnTheHost) {
  Runtime& host = Machine("host");
  On(host, [&] {
    host.Prefs().SetInt(Level::kLevelKey, 3);
    GameOf(host).StartGame("Forest", MorkelGameType::HostLan);
  });
  StepSeconds(0.5);
  Runtime& client = Machine("client");
  ConnectTo(client, host);
  StepSeconds(1);
  ASSERT_EQ(client.ActiveSceneName(), "Forest");
  On(host, [&] {
    GameObject* groups = host.FindGameObject("Difficulty");
    ASSERT_NE(groups, nullptr);
    for (const auto& group : groups->Children()) {
      EXPECT_EQ(group->ActiveSelf(), group->Name() == "Insane") << group->Name();
      EXPECT_EQ(group->Name() == "Easy", group->Children().empty()) << "easy adds no zone to the standing five";
    }
    std::vector<EnemySpawner*> insane = groups->Child("Insane")->GetComponentsInChildren<EnemySpawner>();
    EXPECT_EQ(insane.size(), 3u);
    for (EnemySpawner* spawner : insane) EXPECT_TRUE(spawner->IsServer());
  });
  On(client, [&] {
    GameObject* groups = client.FindGameObject("Difficulty");
    ASSERT_NE(groups, nullptr);
    EXPECT_TRUE(groups->GetComponentsInChildren<EnemySpawner>(true).empty()) << "the zones are the server's";
  });
}

}  // namespace
}  // namespace morkel::test
