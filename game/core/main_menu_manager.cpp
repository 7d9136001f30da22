// main_menu_manager.cpp: the main menu's buttons and its start.
#include "game/core/main_menu_manager.h"

#include "game/character/mouse_lock.h"
#include "game/core/game_manager.h"
#include "game/core/level.h"
#include "game/core/level_manager.h"
#include "game/core/morkel.h"
#include "game/network/game_network.h"
#include "game/ui/character_creator_canvas.h"
#include "runtime/prefs/prefs.h"

namespace morkel {

// Turns the menu's button messages into a session request. The session buttons set StartType and
// open the character page, LevelSelected replaces and saves SceneStart, and EnterWorld hands both
// to the game manager. Start takes up the saved level again if it is still listed, and Update
// rewrites the two labels when the state behind them changes. Managers are fetched from the
// locator on each call and tested, since a scene may lack them.
MORKEL_REGISTER_COMPONENT(MainMenuManager, Receive("StartSinglePlayer", &MainMenuManager::StartSinglePlayer),
                          Receive("HostGameOnline", &MainMenuManager::HostGameOnline),
                          Receive("HostGame", &MainMenuManager::HostGame),
                          Receive("ConnectIP", &MainMenuManager::ConnectIP),
                          Receive("FindInternetGame", &MainMenuManager::FindInternetGame),
                          Receive("StopFindGame", &MainMenuManager::StopFindGame),
                          Receive("LevelSelected", &MainMenuManager::LevelSelected),
                          Receive("EnterWorld", &MainMenuManager::EnterWorld),
                          Receive("ConnectingDeny", &MainMenuManager::ConnectingDeny),
                          Receive("ExitGame", &MainMenuManager::ExitGame));

void MainMenuManager::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("SceneStart", SceneStart);
  v.Field("CharacterName", CharacterName);
  v.Field("LevelText", LevelText);
  v.Field("characterCreator", characterCreator);
}

void MainMenuManager::Start() {
  Base::Start();
  // The rate-the-app prompt and the interstitial advert of other platforms have no layer here.
  MouseLock::SetMouseLocked(false);
  // Replaces whatever the field held before. When no creator is found, EnterWorld skips
  // SetCharacter and still starts the session.
  characterCreator = FindObjectOfType<CharacterCreatorCanvas>();
  std::string stored = Runtime::Current().Prefs().GetString(kStartSceneKey);
  // No stored choice is the normal first run: SceneStart stays as it is and nothing is logged.
  if (stored.empty()) return;
  LevelManager* levels = Morkel::levelManager();
  // A missing level manager counts as "not listed", so the stored name is then refused as well.
  if (levels && levels->HasLevelScene(stored)) {
    SceneStart = stored;
    return;
  }
  // The stored preference is left in place, so the same check runs again at the next start.
  LogWarning("main menu: the stored level \"" + stored + "\" is not in the level list; starting \"" + SceneStart +
             "\"");
}

void MainMenuManager::Update() {
  GameManager* game = Morkel::gameManager();
  if (Text* label = CharacterName.Get(); label && game) {
    // Before the first character is made there is no name to show.
    const std::string shown = game->UserName.empty() ? std::string("no character yet") : game->UserName;
    if (label->GetText() != shown) label->SetText(shown);
  }
  // The label is rebuilt and compared on each update, so a difficulty changed in the preferences
  // shows up without any notification.
  if (Text* level = LevelText.Get(); level && level->GetText() != LevelLabel()) level->SetText(LevelLabel());
}

std::string MainMenuManager::LevelLabel() const {
  static constexpr const char* kDifficulties[] = {"easy", "medium", "hard", "insane"};
  std::string name = SceneStart;
  // The loop does not stop at a match: if two presets share a scene, the later one gives the name.
  if (LevelManager* levels = Morkel::levelManager())
    for (const LevelPreset& preset : levels->LevelPresets)
      if (preset.SceneName == SceneStart) name = preset.LevelName;
  int32_t difficulty = Runtime::Current().Prefs().GetInt(Level::kLevelKey, 0);
  // A stored value outside 0 to 3 adds nothing. For a level listed as "Forest", 1 gives "Forest,
  // medium" and 7 gives just "Forest".
  if (difficulty >= 0 && difficulty < 4) name += std::string(", ") + kDifficulties[difficulty];
  return name;
}

void MainMenuManager::Choose(MorkelGameType type, bool matchmaker) {
  // Without a game manager EnterWorld could start nothing, so the button leaves the matchmaking
  // client, StartType and the page alone.
  if (!Morkel::gameManager()) return;
  if (GameNetwork* network = Morkel::gameNetwork()) network->GetStartMatchMaker(matchmaker);
  StartType = type;
  OpenPanelByName("LoadCharacter");
}

void MainMenuManager::StartSinglePlayer() { Choose(MorkelGameType::Single, false); }
void MainMenuManager::HostGameOnline() { Choose(MorkelGameType::HostOnline, true); }
void MainMenuManager::HostGame() { Choose(MorkelGameType::HostLan, false); }

// Unlike Choose, this leaves the matchmaking client as it is, so one started by FindInternetGame
// keeps running. Connect covers both a selected online match and a host by address.
void MainMenuManager::ConnectIP() {
  StartType = MorkelGameType::Connect;
  OpenPanelByName("LoadCharacter");
}

void MainMenuManager::FindInternetGame() {
  if (GameNetwork* network = Morkel::gameNetwork()) network->GetStartMatchMaker(true);
  OpenPanelByName("FindGame");
}

void MainMenuManager::StopFindGame() {
  if (GameNetwork* network = Morkel::gameNetwork()) network->GetStartMatchMaker(false);
}

// The name is not checked here; Start compares it with the level list on the next visit to the
// menu.
void MainMenuManager::LevelSelected(const std::string& name) {
  SceneStart = name;
  Runtime::Current().Prefs().SetString(kStartSceneKey, name);
}

void MainMenuManager::EnterWorld() {
  GameManager* game = Morkel::gameManager();
  if (!game) return;
  // The character has to be set before StartGame, so that the choice is in place when the session
  // begins.
  if (CharacterCreatorCanvas* creator = characterCreator.Get()) creator->SetCharacter();
  game->StartGame(SceneStart, StartType);
  OpenPanelByName("Connecting");
}

void MainMenuManager::ConnectingDeny() {
  if (GameNetwork* network = Morkel::gameNetwork()) network->Disconnect();
}

void MainMenuManager::ExitGame() {
  if (GameNetwork* network = Morkel::gameNetwork()) network->Disconnect();
  Runtime::Current().Quit();
}

}  // namespace morkel
