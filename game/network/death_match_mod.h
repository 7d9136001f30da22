// death_match_mod.h: the death-match mode of a level: nobody is spawned or respawned by themselves;
// while the local player has no living character two team buttons are offered in the middle of the
// screen, and pressing one asks for the character (or its respawn) in that team at its team's spawn
// group: "Team A" is team 1 at spawn point 0, "Team B" team 2 at spawn point 1. The player's row in the
// registry takes the chosen team's name the first time. Nothing is saved meanwhile.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/gui.h"

#include <cstdint>

namespace morkel {

class PlayerConnector;

class DeathMatchMod : public Component {
  MORKEL_COMPONENT(DeathMatchMod, Component)
 public:
  static constexpr const char* kTeamNames[2] = {"Team A", "Team B"};

  void VisitFields(FieldVisitor& v) override;
  // Turns off saving and the automatic and asked-for respawns (the player manager puts them back
  // when the level ends).
  void Awake() override;
  void Update() override;
  void OnGUI() override;

  // Whether the team buttons are offered now (no playing character, or a dead one).
  bool OffersTeams() const;
  // Where the buttons are, in GUI coordinates (top-left origin) for a screen of `width` x `height`.
  static Rect TeamButton(int index, int width, int height);
  // What pressing button `index` (0: Team A, 1: Team B) does.
  void ChooseTeam(int index);

  Ref<GUISkinAsset> skin;  // the buttons' look (the default skin when none)
  Ref<PlayerConnector> playerConnector;

 private:
  bool announced_ = false;  // the registry has the chosen team's name
};

}  // namespace morkel
