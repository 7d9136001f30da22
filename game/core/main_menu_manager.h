// main_menu_manager.h: the main menu: its screens are the panels of a panel switcher ("LoadCharacter",
// "FindGame", "Connecting" and the others of the menu scene). It keeps the session type and the level
// chosen on them and hands both to the game manager when the player enters the world.
#pragma once

#include "game/core/morkel_game_type.h"
#include "game/ui/panels_manager.h"
#include "runtime/ui/ui.h"

#include <string>

namespace morkel {

class CharacterCreatorCanvas;

class MainMenuManager : public PanelsManager {
  MORKEL_COMPONENT(MainMenuManager, PanelsManager)
 public:
  // The level a menu starts when none was chosen (or the stored one is not a level any more).
  static constexpr const char* kDefaultLevelScene = "Forest";
  static constexpr const char* kStartSceneKey = "StartScene";

  void VisitFields(FieldVisitor& v) override;
  // Opens the first page, frees the pointer, finds the roster screen and takes the stored level when
  // it is one of the level list's scenes (otherwise the default stays, and the reason is logged).
  void Start() override;
  // The name label follows the game manager's user name, the level label the chosen level and
  // difficulty.
  void Update() override;
  // "Forest, easy": the chosen level's list name (its scene name when it is not listed) and the
  // stored difficulty.
  std::string LevelLabel() const;

  // The session-type buttons: each (with a game manager) sets StartType and opens "LoadCharacter";
  // the single and LAN hosts stop the matchmaking client, the online host starts it.
  void StartSinglePlayer();
  void HostGameOnline();
  void HostGame();
  void ConnectIP();
  // Starts the matchmaking client and opens "FindGame", the match list.
  void FindInternetGame();
  void StopFindGame();
  // Remembers `name` as the level to start, also for the next program run.
  void LevelSelected(const std::string& name);
  // Fixes the chosen character, starts the session and shows "Connecting".
  void EnterWorld();
  // Cancels a session being started.
  void ConnectingDeny();
  // Ends any session and quits the program.
  void ExitGame();

  std::string SceneStart = kDefaultLevelScene;
  Ref<Text> CharacterName;
  Ref<Text> LevelText;
  MorkelGameType StartType = MorkelGameType::Single;
  Ref<CharacterCreatorCanvas> characterCreator;

 private:
  // With a game manager: the matchmaking client started (or stopped), StartType := type, and the
  // character screen.
  void Choose(MorkelGameType type, bool matchmaker);
};

}  // namespace morkel
