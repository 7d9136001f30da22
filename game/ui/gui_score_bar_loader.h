// gui_score_bar_loader.h: the scoreboard's list: for each team text of the registry, in order, a
// header (none for the empty team) and then the rows of that team's players, top to bottom. Drawn
// each time the scoreboard opens, and again while it is open whenever the registry changes.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"

#include <string>

namespace morkel {

class GUIScoreBarLoader : public Component {
  MORKEL_COMPONENT(GUIScoreBarLoader, Component)
 public:
  // Fields "Canvas", "GUIScorePrefab", "GUITeamPrefab".
  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override { DrawScoreboard(); }
  void Update() override;

  // Rebuilds the list (nothing without the registry, Canvas or GUIScorePrefab); the Canvas's height
  // becomes the rows' height times their number.
  void DrawScoreboard();
  // Hides and destroys every child of Canvas.
  void ClearCanvas();

  Ref<RectTransform> Canvas;
  Ref<GameObject> GUIScorePrefab;  // a GUIScoreBar
  Ref<GameObject> GUITeamPrefab;   // a GUITeamBar

 private:
  std::string drawn_;  // the registry text the list shows
};

}  // namespace morkel
