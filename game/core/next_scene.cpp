// next_scene.cpp: the splash, the bootstrap's next scene and the way back to the main menu.
#include "game/core/next_scene.h"

#include "game/network/game_network.h"
#include "runtime/input/input.h"

namespace morkel {

// Moves the program between scenes outside a session. The splash has two ways out, the timed
// routine begun in Start and the key poll in Update; both end in MoveOn, which loads the menu
// once.
MORKEL_REGISTER_COMPONENT(NextScene);
MORKEL_REGISTER_COMPONENT(ADSPLASH);

void ReturnToMainMenuAfterSessions(GameNetwork& network) { network.OfflineScene = kMainMenuScene; }

void NextScene::VisitFields(FieldVisitor& v) { v.Field("SceneName", SceneName); }

void NextScene::Start() { Runtime::Current().LoadScene(SceneName); }

void ADSPLASH::VisitFields(FieldVisitor& v) {
  v.Field("AD", AD);
  v.Field("Seconds", Seconds);
}

void ADSPLASH::Start() { StartRoutine(WaitThenMoveOn()); }

Routine ADSPLASH::WaitThenMoveOn() {
  co_await WaitForSeconds(Seconds);
  MoveOn();
}

void ADSPLASH::Update() {
  const Input& input = Runtime::Current().GetInput();
  for (int32_t code = 1; code < kKeyCodeLimit; ++code)
    if (input.GetKeyDown(static_cast<KeyCode>(code))) {
      MoveOn();
      return;
    }
}

void ADSPLASH::MoveOn() {
  // A key press does not stop the waiting routine, so if that still resumes it must find the flag
  // set, or the menu would load twice.
  if (movedOn_) return;
  movedOn_ = true;
  Runtime::Current().LoadScene(kMainMenuScene);
}

}  // namespace morkel
