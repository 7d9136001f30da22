// crosshair.h: the aiming cross of a first-person item, drawn in the middle of the screen in the
// immediate-mode GUI: the normal cross, the one while aiming down the sights, and a hit marker for
// HitDuration seconds after the player's shot landed.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/gui.h"

#include <map>
#include <memory>
#include <string>

namespace morkel {

class CharacterSystem;
class FPSController;
class Texture;

// On a first-person item view. Textures are named as canvas sprites are (a file, "icon:...", or a
// generated "reticle:<cross|dot|hit>:#RRGGBB"); an empty name draws nothing. Each is drawn at its own
// size, centred (halves truncated toward zero). Aiming down the sights uses only CrosshairZoomImg, so
// without one no cross shows while aiming. Nothing is drawn for another player's character, nor while
// the mouse is free (a menu or the inventory is open).
class Crosshair : public Component {
  MORKEL_COMPONENT(Crosshair, Component)
 public:
  // Fields "CrosshairImg", "CrosshairZoomImg", "CrosshairHit", "HitDuration".
  void VisitFields(FieldVisitor& v) override;
  // fpsController := the FPSController on the root of the hierarchy (this object when it is the root).
  void Start() override;
  void OnGUI() override;
  // timeTemp := now: the hit marker shows until HitDuration after the latest hit.
  void Hit();
  // The hit of `shooter`'s shot landed: the cross of the item in its hands shows the marker (only for
  // the local player's own character).
  static void LocalHit(CharacterSystem& shooter);
  // Whether the hit marker shows at `now`.
  bool HitShown(double now) const { return now < timeTemp + HitDuration; }

  Ref<FPSController> fpsController;
  std::string CrosshairImg;
  std::string CrosshairZoomImg;
  std::string CrosshairHit;
  float HitDuration = 0.2f;
  double timeTemp = -1e9;  // time of the last hit; long ago at first

 private:
  const Texture* Load(const std::string& name);
  void DrawCentred(const Texture& texture);
  Transient<std::map<std::string, std::shared_ptr<Texture>>> textures_;
};

}  // namespace morkel
