// gui_score_bar_loader.cpp: building the scoreboard's list.
#include "game/ui/gui_score_bar_loader.h"

#include "game/core/morkel.h"
#include "game/network/network_sync_object.h"
#include "game/network/players_manager.h"
#include "game/ui/gui_score_bar.h"

#include <vector>

namespace morkel {

// Rebuilds the scoreboard from the player registry instead of patching single rows. Update
// compares the registry's PlayersData text with the copy kept in drawn_, and a difference triggers
// DrawScoreboard, which clears the old children and stacks fresh headers and rows. The registry is
// looked up again on each use, so a session that appears later is picked up.
MORKEL_REGISTER_COMPONENT(GUIScoreBarLoader);

namespace {

PlayersManager* Registry() {
  NetworkSyncObject* session = Morkel::NetworkObject();
  return session ? session->playersManager.Get() : nullptr;
}

float HeightOf(const GameObject* object) {
  const RectTransform* rect = object ? object->GetComponent<RectTransform>() : nullptr;
  return rect ? rect->Height() : 0;
}

}  // namespace

void GUIScoreBarLoader::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Canvas", Canvas);
  v.Field("GUIScorePrefab", GUIScorePrefab);
  v.Field("GUITeamPrefab", GUITeamPrefab);
}

void GUIScoreBarLoader::Update() {
  PlayersManager* registry = Registry();
  if (registry && registry->PlayersData != drawn_) DrawScoreboard();
}

void GUIScoreBarLoader::ClearCanvas() {
  if (!Canvas) return;
  // Destruction waits for the end of the frame: the old rows are hidden now so that they do not draw.
  std::vector<GameObject*> old;
  // The children are copied into a separate list first, so hiding and destroying them does not
  // depend on the container being walked.
  for (const auto& child : Canvas->GetGameObject().Children()) old.push_back(child.get());
  for (GameObject* child : old) {
    child->SetActive(false);
    Runtime::Current().Destroy(child);
  }
}

void GUIScoreBarLoader::DrawScoreboard() {
  PlayersManager* registry = Registry();
  if (!registry || !Canvas || !GUIScorePrefab) return;
  // Remembered only after the checks above pass: while Canvas or the row prefab is missing, drawn_
  // stays old and Update keeps trying.
  drawn_ = registry->PlayersData;
  ClearCanvas();
  const float rowHeight = HeightOf(GUIScorePrefab.Get());
  const float headerHeight = HeightOf(GUITeamPrefab.Get());
  GameObject& list = Canvas->GetGameObject();
  auto place = [&](const GameObject& prefab, float y) -> GameObject& {
    GameObject& copy = Runtime::Current().Instantiate(prefab, &list);
    // Offsets count downwards from the top, while the anchored y grows upwards, hence the minus.
    if (RectTransform* rect = copy.GetComponent<RectTransform>()) rect->SetAnchoredPosition({0, -y});
    return copy;
  };
  // Counts headers and player rows together. With both 30 high, a named team of two puts its
  // header at 0 and its players at -30 and -60, and the list becomes 90 high.
  int rows = 0;
  for (const std::string& team : registry->TeamsList) {
    if (!team.empty() && GUITeamPrefab) {
      GameObject& header = place(*GUITeamPrefab, headerHeight * static_cast<float>(rows));
      if (GUITeamBar* bar = header.GetComponent<GUITeamBar>())
        if (Text* label = bar->TeamName.Get()) label->SetText(team);
      ++rows;
    }
    // The whole player list is scanned for each team, which groups the players while keeping their
    // registry order. A player whose Team is not in TeamsList gets no row.
    for (const PlayerData& player : registry->PlayerList) {
      if (player.Team != team) continue;
      GameObject& row = place(*GUIScorePrefab, rowHeight * static_cast<float>(rows));
      if (GUIScoreBar* bar = row.GetComponent<GUIScoreBar>()) bar->Player = player;
      ++rows;
    }
  }
  Canvas->SetHeight(rowHeight * static_cast<float>(rows));
}

}  // namespace morkel
