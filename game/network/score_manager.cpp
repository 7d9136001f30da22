// score_manager.cpp: score changes to the registry, kill lines to the feed.
#include "game/network/score_manager.h"

#include "game/core/morkel.h"
#include "game/network/network_sync_object.h"
#include "game/network/players_manager.h"
#include "game/ui/gui_kill_badge_manager.h"
#include "runtime/input/input.h"
#include "runtime/net/net.h"

namespace morkel {

// Passes score changes to the registry of the session object and kill lines to the local feed,
// doing nothing when either target is absent.
MORKEL_REGISTER_COMPONENT(ScoreManager);

namespace {

PlayersManager* Registry() {
  NetworkSyncObject* session = Morkel::NetworkObject();
  return session ? session->playersManager.Get() : nullptr;
}

}  // namespace

void ScoreManager::Start() {
  if (!guiBadgeManager) guiBadgeManager = FindObjectOfType<GUIKillBadgeManager>();
}

void ScoreManager::Update() {
  if (Morkel::gameManager() && Runtime::Current().GetInput().GetKeyDown(KeyCode::Tab)) Toggle = !Toggle;
}

void ScoreManager::UpdatePlayerScore(int id, int score, int dead) {
  PlayersManager* registry = Registry();
  // Clients receive the new totals through the registry text, so counting here as well would add
  // them twice.
  if (!registry || !registry->IsServer()) return;
  registry->AddScore(id, score, dead);
}

void ScoreManager::AddKillText(int killer, int victim, const std::string& killtype) {
  // The feed may not have existed yet when Start() looked for it.
  if (!guiBadgeManager) guiBadgeManager = FindObjectOfType<GUIKillBadgeManager>();
  PlayersManager* registry = Registry();
  GUIKillBadgeManager* feed = guiBadgeManager.Get();
  if (!registry || !feed) return;
  auto nameOf = [&](int id) {
    // An unknown id gives an empty row, so this one test covers both a missing player and an
    // unnamed one.
    std::string name = registry->GetPlayerData(id).Name;
    return name.empty() ? std::string(kUnknownName) : name;
  };
  feed->PushKillText(nameOf(killer), nameOf(victim), killtype);
}

}  // namespace morkel
