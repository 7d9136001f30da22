// death_match_mod.cpp: the team choice of a death-match level.
#include "game/network/death_match_mod.h"

#include "game/character/character_system.h"
#include "game/character/mouse_lock.h"
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/network/player_connector.h"
#include "game/network/player_manager.h"

namespace morkel {

// Replaces automatic spawning with a choice between two teams. Awake turns off the player
// manager's respawning, and Update looks for the local connector and holds its automatic spawn
// off. OnGUI draws the buttons while OffersTeams allows it and hands a press to ChooseTeam, which
// asks the connector for the character or, without one, the player manager.
MORKEL_REGISTER_COMPONENT(DeathMatchMod);

namespace {

constexpr int kGroupWidth = 800, kGroupHeight = 400;
constexpr float kButtonWidth = 300, kButtonHeight = 400;
constexpr float kButtonLeft[2] = {50, 450};

}  // namespace

void DeathMatchMod::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("skin", skin);
  v.Field("playerConnector", playerConnector);
}

void DeathMatchMod::Awake() {
  if (PlayerManager* players = Morkel::playerManager()) {
    players->SavePlayer = false;
    players->AskForRespawn = false;
    players->AutoRespawn = false;
  }
}

bool DeathMatchMod::OffersTeams() const {
  PlayerManager* players = Morkel::playerManager();
  if (!players) return false;
  CharacterSystem* character = players->PlayingCharacter.Get();
  // A machine that plays no one (a dedicated host) has nobody to choose for.
  if (!character && !playerConnector) return false;
  return !character || !character->IsAlive;
}

// The buttons sit in an 800 x 400 group centred on the screen. At 1920 x 1080 the group starts at
// (560, 340), so Team A is at x 610 and Team B at x 1010, with a gap of 100 between them.
Rect DeathMatchMod::TeamButton(int index, int width, int height) {
  const float left = static_cast<float>(width / 2 - kGroupWidth / 2);
  const float top = static_cast<float>(height / 2 - kGroupHeight / 2);
  return Rect(left + kButtonLeft[index == 0 ? 0 : 1], top, kButtonWidth, kButtonHeight);
}

void DeathMatchMod::Update() {
  PlayerManager* players = Morkel::playerManager();
  if (!players) return;
  CharacterSystem* character = players->PlayingCharacter.Get();
  // The mouse is released on each update without a living character, so that the buttons can be
  // clicked.
  if (!character || !character->IsAlive) MouseLock::SetMouseLocked(false);
  // The search repeats until a connector reports itself as the local player's, which may happen
  // some time after the level starts.
  if (!playerConnector) {
    for (PlayerConnector* connector : FindObjectsOfType<PlayerConnector>())
      if (connector->IsLocalPlayer()) playerConnector = connector;
  }
  // Set on every update rather than once, so a connector found late is covered as well.
  if (PlayerConnector* connector = playerConnector.Get()) connector->AutoSpawn = false;
}

void DeathMatchMod::ChooseTeam(int index) {
  // Anything but 0 counts as 1, which keeps the index inside kTeamNames.
  index = index == 0 ? 0 : 1;
  const uint8_t team = static_cast<uint8_t>(index + 1);
  const int32_t spawnpoint = index;
  if (PlayerConnector* connector = playerConnector.Get()) {
    // The first choice names the player's team in the registry (the score it has stays).
    if (!announced_) {
      GameManager* game = Morkel::gameManager();
      // The player's info is sent before the spawn request. A later choice of the other team
      // changes the team and spawn point asked for, but sends no new name.
      connector->CallCommand(&PlayerConnector::CmdTellServerMyInfo, connector->ConnectID,
                             game ? game->UserName : std::string(), std::string(kTeamNames[index]),
                             Morkel::GameKeyVersion());
      announced_ = true;
    }
    connector->RequestSpawnWithTeam(team, spawnpoint);
    return;
  }
  if (PlayerManager* players = Morkel::playerManager()) players->Respawn(team, spawnpoint);
}

void DeathMatchMod::OnGUI() {
  if (!Morkel::playerManager() || !OffersTeams()) return;
  // The skin is shared by all GUI drawing, so the previous one is kept and put back after the
  // buttons.
  GUISkin* previous = &GUI::Skin();
  if (skin) GUI::SetSkin(skin.Get());
  const int width = GUI::ScreenWidth(), height = GUI::ScreenHeight();
  for (int index = 0; index < 2; ++index)
    if (GUI::Button(TeamButton(index, width, height), kTeamNames[index])) ChooseTeam(index);
  if (skin) GUI::SetSkin(previous);
}

}  // namespace morkel
