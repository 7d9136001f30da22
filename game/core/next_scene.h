// next_scene.h: how the program moves from scene to scene outside a session: the splash moves on to
// the main menu after a while (or at once on a key or click), a bootstrap scene may load another at
// start, and a session that ends in a window goes back to the main menu.
#pragma once

#include "runtime/core/core.h"

#include <string>

namespace morkel {

class GameNetwork;

inline constexpr const char* kMainMenuScene = "MainMenu";
inline constexpr const char* kSplashScene = "Splash";

// Makes every later end of a session (a disconnect, the host gone, a refused join) load the main menu.
void ReturnToMainMenuAfterSessions(GameNetwork& network);

// Loads SceneName at start.
class NextScene : public Component {
  MORKEL_COMPONENT(NextScene, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;

  std::string SceneName = kMainMenuScene;
};

// The splash: after Seconds of game time, or at the first key or mouse button pressed, the main menu.
class ADSPLASH : public Component {
  MORKEL_COMPONENT(ADSPLASH, Component)
 public:
  static constexpr double kSeconds = 6;

  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  Ref<GameObject> AD;  // kept for the scene; nothing uses it
  double Seconds = kSeconds;

 private:
  Routine WaitThenMoveOn();
  void MoveOn();
  bool movedOn_ = false;
};

}  // namespace morkel
