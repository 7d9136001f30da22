// game_room.cpp: fetching, waiting for and drawing the match list.
#include "game/network/game_room.h"

#include "game/core/game_manager.h"
#include "game/core/main_menu_manager.h"
#include "game/core/morkel.h"
#include "game/network/game_network.h"

namespace morkel {

// Shows the fetched matches as rows whose button selects a match. A refresh starts the fetch
// through the game manager, empties the container and leaves a routine waiting for the answer or
// the timeout, after which the rows are drawn from the game network's MatchListResponse. Each row
// keeps its own snapshot, which JoinRoom hands back to the game network as the selection.
MORKEL_REGISTER_COMPONENT(GUIGameRoom, Receive("JoinRoom", &GUIGameRoom::JoinRoom));
MORKEL_REGISTER_COMPONENT(GUIGameRoomLoader, Receive("Refresh", &GUIGameRoomLoader::Refresh),
                          Receive("ClearCanvas", &GUIGameRoomLoader::ClearCanvas),
                          Receive("DrawGameLobby", &GUIGameRoomLoader::DrawGameLobby));

void GUIGameRoom::VisitFields(FieldVisitor& v) { v.Field("RoomName", RoomName); }

// Only selects; no connection is opened here. StartType is set before the panel opens, so whatever
// the panel reads from the menu is already in place.
void GUIGameRoom::JoinRoom() {
  if (GameNetwork* network = Morkel::gameNetwork()) network->GameSelected(Match);
  if (MainMenuManager* menu = FindObjectOfType<MainMenuManager>()) {
    menu->StartType = MorkelGameType::Connect;
    menu->OpenPanelByName("LoadCharacter");
  }
}

void GUIGameRoomLoader::VisitFields(FieldVisitor& v) {
  v.Field("GameRoomPrefab", GameRoomPrefab);
  v.Field("Canvas", Canvas);
  v.Field("TimeOut", TimeOut);
}

void GUIGameRoomLoader::OnEnable() { Refresh(); }

void GUIGameRoomLoader::Refresh() {
  if (GameManager* game = Morkel::gameManager()) game->Refresh();
  ClearCanvas();
  StartRoutine(WaitForList());
}

// Polls once per frame until IsRefreshing drops or more than TimeOut seconds have passed: started
// at 30 with a TimeOut of 10, it gives up on the first frame after 40. A missing game manager also
// ends the wait.
Routine GUIGameRoomLoader::WaitForList() {
  timeTemp = Time::Now();
  for (;;) {
    co_await WaitForEndOfFrame{};
    GameManager* game = Morkel::gameManager();
    if (!game || !game->IsRefreshing) break;
    if (Time::Now() - timeTemp > TimeOut) {
      co_await NextFrame{};  // timed out: draw what there is, one frame later
      break;
    }
  }
  DrawGameLobby();
}

void GUIGameRoomLoader::ClearCanvas() {
  RectTransform* list = Canvas.Get();
  if (!list) return;
  for (const auto& child : list->GetGameObject().Children()) Destroy(child.get());
}

void GUIGameRoomLoader::DrawGameLobby() {
  GameNetwork* network = Morkel::gameNetwork();
  RectTransform* list = Canvas.Get();
  RectTransform* row = GameRoomPrefab.Get();
  // Returning before ClearCanvas leaves the rows already on screen alone when there is no list to
  // replace them.
  if (!Morkel::gameManager() || !list || !row || !network || !network->MatchListResponse) return;
  ClearCanvas();
  const std::vector<MatchSnapshot>& matches = *network->MatchListResponse;
  float rowHeight = row->Height();
  for (size_t i = 0; i < matches.size(); ++i) {
    const MatchSnapshot& match = matches[i];
    GameObject& copy = Instantiate(row->GetGameObject(), &list->GetGameObject());
    copy.GetTransform().SetLocalScale(row->GetTransform().LocalScale());
    // Rows hang downwards from the container's top: with a row height of 40 the third row (i = 2)
    // sits at y = -80, and three rows make the container 120 tall. An empty list makes it 0.
    if (auto* rect = copy.GetComponent<RectTransform>())
      rect->SetAnchoredPosition({5, -(rowHeight * static_cast<float>(i))});
    if (auto* room = copy.GetComponent<GUIGameRoom>()) {
      std::string label = match.name + " " + std::to_string(match.currentSize) + "/" + std::to_string(match.maxSize);
      if (match.isPrivate) label += " is Private";
      if (Text* text = room->RoomName.Get()) text->SetText(label);
      room->Match = match;
    }
  }
  list->SetHeight(rowHeight * static_cast<float>(matches.size()));
}

}  // namespace morkel
