// player_manager.cpp: the local player's life cycle and the server's character creation.
#include "game/network/player_manager.h"

#include "game/character/character_manager.h"
#include "game/character/mouse_lock.h"
#include "game/core/morkel.h"
#include "game/network/player_spawner.h"
#include "game/network/spectre_camera.h"
#include "game/ui/player_hud_canvas.h"
#include "runtime/math/number_text.h"

namespace morkel {

// Follows this machine's own character through life and death, and makes characters for the
// server. Each frame OnPlaying either adopts the character that NoteOwnCharacter recorded or works
// on the one it has: periodic saves while it lives, then the respawn countdown and the panel once
// it is dead. The countdown starts from timeAlivetmp, which the living branch keeps moving
// forward. InstantiatePlayer stands apart from that state: it needs only the preset list and
// FindASpawnPoint.
MORKEL_REGISTER_COMPONENT(PlayerManager);

namespace {
constexpr const char* kAfterDeadPanel = "Afterdead";
}  // namespace

void PlayerManager::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  v.Field("AutoRespawnDelay", AutoRespawnDelay);
  v.Field("AutoRespawn", AutoRespawn);
  v.Field("AskForRespawn", AskForRespawn);
  v.Field("SaveInterval", SaveInterval);
  v.Field("SavePlayer", SavePlayer);
  v.Field("SaveToServer", SaveToServer);
}

// Keeps the starting values for Reset(), since the three switches may be changed during play. A
// Reset() before this has run restores the defaults declared for the copies instead.
void PlayerManager::Start() {
  savePlayerTemp = SavePlayer;
  autoRespawntmp = AutoRespawn;
  askForRespawntmp = AskForRespawn;
}

void PlayerManager::OnApplicationQuit() {
  CharacterSystem* character = PlayingCharacter.Get();
  if (character && SavePlayer && !SaveToServer && Morkel::playerSave()) character->SaveCharacterData(false);
}

void PlayerManager::Reset() {
  SavePlayer = savePlayerTemp;
  AutoRespawn = autoRespawntmp;
  AskForRespawn = askForRespawntmp;
}

// ---------------- the local player ----------------

void PlayerManager::findPlayerCharacter() {
  if (PlayingCharacter) return;
  CharacterSystem* character = ownCharacter_.Get();
  // The noted character may be gone, or may no longer belong to this machine, by the time this
  // runs. Nothing is adopted then, and OnPlaying tries again next frame.
  if (!character || !character->IsMine) return;
  PlayingCharacter = character;
  character->LoadCharacterData(SaveToServer);
  // The first save waits a whole interval, so that it never overtakes the load it follows.
  timeTemp = Time::Now();
}

void PlayerManager::OnPlaying() {
  CharacterSystem* character = PlayingCharacter.Get();
  PlayerHUDCanvas* hud = Morkel::Hud();
  if (!character) {
    findPlayerCharacter();
  } else {
    double now = Time::Now();
    if (Morkel::playerSave() && character->IsAlive) {
      // With SaveInterval 5, a character adopted at 20 s is first saved in the first frame at or
      // after 25 s. The clock also restarts while SavePlayer is off, so switching it on waits for
      // the running interval to end.
      if (now - timeTemp >= SaveInterval) {
        timeTemp = now;
        if (SavePlayer) character->SaveCharacterData(SaveToServer);
      }
      if (hud && hud->IsPanelOpened(kAfterDeadPanel)) hud->ClosePanelByName(kAfterDeadPanel);
      timeAlivetmp = now;
    }
    if (!character->IsAlive && AutoRespawn) {
      // Last alive at 40 s with a delay of 3, the timer reads 2 at 41 s, and the request goes out
      // in the first frame after 43 s.
      respawnTimer = static_cast<float>(timeAlivetmp + AutoRespawnDelay - now);
      // One request per death: the next one waits until the character has lived again.
      if (now > timeAlivetmp + AutoRespawnDelay && !character->RespawnRequested()) {
        Respawn(-1);
        if (hud) hud->ClosePanelByName(kAfterDeadPanel);
        LogInfo("Chaacter respawned (" + FormatShortest(static_cast<float>(Time::TimeSinceLevelLoad())) + ")");
      }
    }
    if (!character->IsAlive && AskForRespawn) {
      // Repeated in every frame of death, so the pointer stays free for the panel even if other
      // code locks it meanwhile.
      MouseLock::SetMouseLocked(false);
      if (hud && !hud->IsPanelOpened(kAfterDeadPanel)) hud->OpenPanelByName(kAfterDeadPanel);
    }
  }
  // Read again because findPlayerCharacter() may have set it in this very frame.
  character = PlayingCharacter.Get();
  // The level's spectator camera, looked for at most once a second while there is none (a dedicated
  // host's level may have none at all).
  if (!Spectre && Time::Now() >= nextSpectreLook_) {
    Spectre = FindObjectOfType<SpectreCamera>();
    nextSpectreLook_ = Time::Now() + 1;
  }
  if (Spectre && character) {
    if (character->IsAlive) {
      Spectre->Active(false);
      // Tracked while the camera is off, so that at death LookAtPosition holds the last place the
      // character was seen alive.
      Spectre->LookAtPosition = character->GetTransform().Position();
      character->spectreThis = true;
    } else {
      Spectre->Active(true);
    }
  }
}

void PlayerManager::Respawn(int32_t spawner) {
  CharacterSystem* character = PlayingCharacter.Get();
  if (character && !character->IsAlive) character->ReSpawn(spawner);
}

void PlayerManager::Respawn(uint8_t team, int32_t spawner) {
  CharacterSystem* character = PlayingCharacter.Get();
  if (character && !character->IsAlive) character->ReSpawn(team, spawner);
}

// ---------------- spawn points and characters ----------------

Vec3 PlayerManager::FindASpawnPoint(int32_t spawner) {
  Vec3 result(0, 0, 0);
  std::vector<PlayerSpawner*> spawners = FindObjectsOfType<PlayerSpawner>();
  int32_t count = static_cast<int32_t>(spawners.size());
  if (spawner < 0 || spawner >= count) spawner = Runtime::Current().GetRandom().Range(0, count);
  if (spawner >= 0 && spawner < count) result = spawners[spawner]->GetTransform().Position();
  // A matching Index beats the list place. With points of Index 2, 0 and -1, spawner 0 first takes
  // the first point's position, then the second point's, whose Index is 0. A randomly drawn number
  // goes through the same match.
  for (PlayerSpawner* point : spawners) {
    if (point->Index != spawner) continue;
    result = point->GetTransform().Position();
    break;
  }
  return result;
}

GameObject* PlayerManager::InstantiatePlayer(int32_t playerID, const std::string& userID, const std::string& userName,
                                             const std::string& characterKey, int32_t characterIndex, uint8_t team,
                                             int32_t spawner) {
  CharacterManager* characters = Morkel::characterManager();
  if (!characters || characterIndex < 0 || characterIndex >= static_cast<int32_t>(characters->CharacterPresets.size()))
    return nullptr;
  // Every refusal comes before Instantiate, so a nullptr result leaves no half-made object in the
  // scene.
  GameObject* prefab = characters->CharacterPresets[characterIndex].CharacterPrefab.Get();
  if (!prefab) return nullptr;
  GameObject& copy = Instantiate(*prefab, FindASpawnPoint(spawner), Identity());
  // A template without a CharacterSystem is still copied and returned, only without an identity.
  if (CharacterSystem* character = copy.GetComponent<CharacterSystem>()) {
    character->SetNetID(playerID);
    character->SetTeam(team);
    character->SetCharacterKey(characterKey);
    character->SetUserName(userName);
    character->SetUserID(userID);
  }
  MouseLock::SetMouseLocked(true);
  return &copy;
}

}  // namespace morkel
