// game_room.h: the lobby's match list screen and its rows.
#pragma once

#include "runtime/net/matchmaking.h"
#include "runtime/core/core.h"
#include "runtime/ui/ui.h"

namespace morkel {

// One row of the list: the match's label and its snapshot; its button joins it.
class GUIGameRoom : public Component {
  MORKEL_COMPONENT(GUIGameRoom, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  // Selects the match; the main menu (when the scene has one) then asks for the character to play.
  void JoinRoom();

  Ref<Text> RoomName;
  MatchSnapshot Match;
};

class GUIGameRoomLoader : public Component {
  MORKEL_COMPONENT(GUIGameRoomLoader, Component)
 public:
  // Each time the screen is shown the list is fetched again.
  void OnEnable() override;
  void VisitFields(FieldVisitor& v) override;

  void Refresh();
  void ClearCanvas();
  // One row per received match, each a row height lower than the one before; the list container
  // becomes as tall as its rows. Does nothing without a game manager, container, row template or list.
  void DrawGameLobby();

  Ref<RectTransform> GameRoomPrefab;
  Ref<RectTransform> Canvas;
  double TimeOut = 10;
  double timeTemp = 0;

 private:
  Routine WaitForList();
};

}  // namespace morkel
