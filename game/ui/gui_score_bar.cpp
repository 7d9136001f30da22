// gui_score_bar.cpp: the scoreboard's rows and the results label.
#include "game/ui/gui_score_bar.h"

#include "runtime/prefs/prefs.h"

#include <string>

namespace morkel {

// Fills the scoreboard's labels from data that others supply. A row draws from its own Player
// copy, which the list builder assigns after creating the row, so a changed score appears only
// once Player is assigned again. The results labels instead take their numbers from the preference
// store in Start and keep them.
MORKEL_REGISTER_COMPONENT(GUIScoreBar);
MORKEL_REGISTER_COMPONENT(GUITeamBar);
MORKEL_REGISTER_COMPONENT(updateKills);

void GUIScoreBar::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Name", Name);
  v.Field("Kills", Kills);
  v.Field("Deads", Deads);
}

void GUIScoreBar::Start() {
  for (Text* label : {Name.Get(), Kills.Get(), Deads.Get()})
    if (label) label->SetEnabled(false);
}

void GUIScoreBar::Update() {
  // A label that is not assigned is skipped, so a row prefab may leave out a column.
  auto show = [](Text* label, std::string text) {
    if (!label) return;
    label->SetEnabled(true);
    label->SetText(std::move(text));
  };
  show(Name.Get(), Player.Name);
  show(Kills.Get(), std::to_string(Player.Score));
  show(Deads.Get(), std::to_string(Player.Dead));
}

void GUITeamBar::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("TeamName", TeamName);
}

void updateKills::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Wins", Wins);
  v.Field("kills", kills);
}

void updateKills::Start() {
  PreferenceStore& prefs = Runtime::Current().Prefs();
  // A count that was never stored shows as 0.
  if (Text* label = Wins.Get()) label->SetText(std::to_string(prefs.GetInt(kWinKey, 0)));
  if (Text* label = kills.Get()) label->SetText(std::to_string(prefs.GetInt(kKillsKey, 0)));
}

}  // namespace morkel
