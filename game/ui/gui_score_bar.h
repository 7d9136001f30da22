// gui_score_bar.h: the scoreboard's rows (a player's name, kills and deaths; a team's header) and the
// results label, which shows the stored "Win" and "Kills" counts.
#pragma once

#include "game/network/players_manager.h"
#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"

namespace morkel {

class GUIScoreBar : public Component {
  MORKEL_COMPONENT(GUIScoreBar, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  // The labels stay off until the first frame shows the row.
  void Start() override;
  void Update() override;

  Ref<Text> Name;
  Ref<Text> Kills;
  Ref<Text> Deads;
  PlayerData Player;
};

class GUITeamBar : public Component {
  MORKEL_COMPONENT(GUITeamBar, Component)
 public:
  void VisitFields(FieldVisitor& v) override;

  Ref<Text> TeamName;
};

// The player's results, read from the preference store once at start (nothing here writes them).
class updateKills : public Component {
  MORKEL_COMPONENT(updateKills, Component)
 public:
  static constexpr const char* kWinKey = "Win";
  static constexpr const char* kKillsKey = "Kills";

  void VisitFields(FieldVisitor& v) override;
  void Start() override;

  Ref<Text> Wins;
  Ref<Text> kills;
};

}  // namespace morkel
