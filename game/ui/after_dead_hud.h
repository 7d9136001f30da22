// after_dead_hud.h: the after-death panel ("Afterdead"): the countdown to the automatic respawn, or
// the button that asks for one.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"

namespace morkel {

class AfterDeadHUD : public Component {
  MORKEL_COMPONENT(AfterDeadHUD, Component)
 public:
  // Fields "SpawnText", "SpawnButton".
  void VisitFields(FieldVisitor& v) override;
  // Every frame while the panel is shown, with a player manager: under AutoRespawn the text reads
  // "respawn in N second" (N the whole seconds of respawnTimer, truncated toward zero) and the button
  // hides; otherwise the text is empty and the button shows.
  void LateUpdate() override;
  // Bound to the button: the playing character's ReSpawn(-1) when there is one, then the panel hides
  // (closed through its panel manager when it is one of its pages).
  void ReSpawn();

  Ref<Text> SpawnText;
  Ref<GameObject> SpawnButton;
};

}  // namespace morkel
