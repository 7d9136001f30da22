// after_dead_hud.cpp: the respawn countdown text and the respawn button of the after-death panel.
#include "game/ui/after_dead_hud.h"

#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/network/player_manager.h"
#include "game/ui/panels_manager.h"

#include <cmath>
#include <string>

namespace morkel {

MORKEL_REGISTER_COMPONENT(AfterDeadHUD, Receive("ReSpawn", &AfterDeadHUD::ReSpawn));

namespace {
// Whole seconds, truncated toward zero; 0 for a value that is not a number of seconds at all.
int WholeSeconds(float seconds) {
  if (!std::isfinite(seconds)) return 0;
  return static_cast<int>(std::fmax(-1e9f, std::fmin(seconds, 1e9f)));
}
}  // namespace

void AfterDeadHUD::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("SpawnText", SpawnText);
  v.Field("SpawnButton", SpawnButton);
}

void AfterDeadHUD::LateUpdate() {
  PlayerManager* manager = Morkel::playerManager();
  if (!manager) return;
  bool automatic = manager->AutoRespawn;
  if (SpawnText)
    SpawnText->SetText(automatic ? "respawn in " + std::to_string(WholeSeconds(manager->respawnTimer)) + " second"
                                 : std::string());
  if (SpawnButton) SpawnButton->SetActive(!automatic);
}

void AfterDeadHUD::ReSpawn() {
  if (PlayerManager* manager = Morkel::playerManager())
    if (CharacterSystem* character = manager->PlayingCharacter.Get()) character->ReSpawn(-1);
  GameObject& panel = GetGameObject();
  PanelInstance* page = GetComponent<PanelInstance>();
  PanelsManager* owner = panel.Parent() ? panel.Parent()->GetComponentInParent<PanelsManager>() : nullptr;
  if (page && owner && owner->FindPanel(panel.Name()) == page)
    owner->ClosePanel(page);
  else
    panel.SetActive(false);
}

}  // namespace morkel
