// fade_component.h: a screen fade and the loading screen: a picture drawn over everything with an
// opacity that eases towards its target, and, while a session's level loads, the loading picture with
// a progress bar.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/ui.h"

#include <memory>
#include <string>

namespace morkel {

class Texture;

class FadeComponent : public Component {
  MORKEL_COMPONENT(FadeComponent, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override { alphaTarget = Alpha; }
  // Alpha := Lerp(Alpha, alphaTarget, Delay * frame time), the factor clamped to [0, 1].
  void Update() override;
  // With BG: the fade at GUI depth 1 when Alpha > 0.01, then, while the network is active and the
  // client has not loaded its scene, the loading picture and the bar.
  void OnGUI() override;

  void Fade(float start, float end, float delay);
  void Fade(float start, float end) { Fade(start, end, 1); }

  // How far the level's loading has come, 0 to 1: the game manager's own load when it runs one,
  // otherwise half way while the session waits for the level, 0 outside a session.
  static float LoadingProgress();
  static bool LevelLoading();

  std::string BG;
  std::string LoadingBG;
  float Alpha = 0;
  float alphaTarget = 0;
  float Delay = 0.5f;

 private:
  Transient<std::shared_ptr<Texture>> bg_;
  Transient<std::shared_ptr<Texture>> loadingBg_;
  Transient<std::shared_ptr<Texture>> bar_;
  Transient<std::shared_ptr<Texture>> track_;
};

}  // namespace morkel
