// control_session_test.cpp: shipped players on a host and a client: who sees which body and rig, the
// keyboard and mouse walking and turning the local player, the view switch announced once per switch,
// and touch control taking over from the keyboard once a real touch arrives.
#include "game/character/fps_input_controller.h"
#include "game/character/mobile_controller.h"
#include "game/character/mouse_lock.h"
#include "runtime/input/input.h"
#include "runtime/input/scripted_input.h"
#include "tests/game/control/control_fixtures.h"

#include <memory>

namespace morkel::test {
namespace {

// Drives shipped players over a host and a client by scripted input and checks what reaches the
// character, the view and the touch controls. A test starts the machines, claims players with
// OwnPlayer, and then queues events through Script, which only take effect as the session is
// stepped. Event times are offsets from the machine's clock at the moment of the call, so the step
// lengths that follow must line up with them.
class ControlSessionTest : public ControlSession {
 protected:
  // Replays `build`'s events on `machine`, their times counted from its current time.
  template <class F>
  void Script(Runtime& machine, F&& build) {
    auto script = std::make_unique<ScriptedInput>();
    double now = 0;
    // Time::Now() is read inside the machine's scope, since that clock is the one its events are
    // compared with.
    On(machine, [&] { now = Time::Now(); });
    build(*script, now);
    // The new backend takes the place of the previous one, so a second Script in a test starts a
    // fresh timeline.
    machine.GetInput().SetBackend(std::move(script));
  }
  static float Yaw(const PlayerParts& p) { return EulerAngles(p.object->GetTransform().Rotation()).y; }
};

// Two players on two machines give four copies, and each machine owns just one of the two it
// shows. The copies are matched across machines by network id.
TEST_F(ControlSessionTest, TheLocalPlayerSeesNoOwnBodyInFirstPersonAndEveryOtherCopyShowsItsBody) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  PlayerParts hostOwn = OwnPlayer(host, host, 1);
  PlayerParts clientOwn = OwnPlayer(host, client, 2);
  PlayerParts clientOnHost = CopyOf(host, NetIdOf(clientOwn.object));
  PlayerParts hostOnClient = CopyOf(client, NetIdOf(hostOwn.object));
  // Stops here if a copy did not spawn, because the checks below dereference both.
  ASSERT_TRUE(clientOnHost.object && hostOnClient.object);

  struct Case {
    const char* name;
    PlayerParts* player;
    bool local;
  };
  // Body and rig are opposites in first person: the owner has the rig and no body, a remote copy
  // the body and no rig.
  auto expectViews = [&](const char* stage) {
    for (const Case& c : {Case{"host's own", &hostOwn, true}, Case{"client's own", &clientOwn, true},
                          Case{"client's on the host", &clientOnHost, false},
                          Case{"host's on the client", &hostOnClient, false}}) {
      EXPECT_EQ(c.player->object->Child("Body")->ActiveSelf(), !c.local) << stage << ", " << c.name << ": body";
      EXPECT_EQ(c.player->rig->GetGameObject().ActiveSelf(), c.local) << stage << ", " << c.name << ": rig";
    }
  };
  expectViews("first person");

  On(client, [&] { hostOnClient.view->SwithView(); });  // a remote copy's view switch changes nothing seen
  On(host, [&] { hostOwn.view->SwithView(); });
  // The switch only sets the wanted view; stepping lets the body's visibility follow it.
  Step(2);
  EXPECT_TRUE(hostOwn.object->Child("Body")->ActiveSelf()) << "third person shows the own body";
  EXPECT_TRUE(hostOwn.rig->GetGameObject().ActiveSelf()) << "and keeps the rig";
  EXPECT_TRUE(hostOnClient.object->Child("Body")->ActiveSelf());

  // The captured log covers the whole run, joining and spawning included, so a line at another
  // level than Info from either machine fails the test even if the views were right.
  for (Runtime* machine : {&host, &client})
    for (const Log::Line& line : machine->GetLog().Captured())
      EXPECT_EQ(line.level, Log::Level::Info) << machine->Options().name << ": " << line.text;
}

// The script walks for a second, rests, turns at 1.2 s and walks again from 1.4 to 2.4 s. The
// steps of 1.2, 0.2 and 1.2 s cut it at the same points, so each walk is measured alone and the
// turn is finished before the second one begins.
TEST_F(ControlSessionTest, TheKeyboardWalksTheLocalPlayerAndTheMouseTurnsIt) {
  Runtime& host = StartHost();
  PlayerParts me = OwnPlayer(host, host, 1);
  EXPECT_TRUE(host.GetInput().CursorLocked()) << "the local player's input captures the pointer";
  Script(host, [](ScriptedInput& s, double now) {
    s.At(now).Key(KeyCode::W, true).At(now + 1).Key(KeyCode::W, false);
    // The 6 units turn the view 15 degrees each.
    s.At(now + 1.2).MouseDelta({600, 0});  // 6 units of look: 90 degrees
    s.At(now + 1.4).Key(KeyCode::W, true).At(now + 2.4).Key(KeyCode::W, false);
  });
  Vec3 start = me.object->GetTransform().Position();
  StepSeconds(1.2);
  Vec3 walked = me.object->GetTransform().Position() - start;
  EXPECT_GT(walked.z, 2);
  EXPECT_NEAR(walked.x, 0, 0.05f);

  StepSeconds(0.2);
  EXPECT_NEAR(Yaw(me), 90, 0.1f);
  start = me.object->GetTransform().Position();
  StepSeconds(1.2);
  walked = me.object->GetTransform().Position() - start;
  EXPECT_GT(walked.x, 2) << "forward is now the old right";
  EXPECT_NEAR(walked.z, 0, 0.05f);
}

// V switches the view and B only changes the camera's side. The first 0.4 s hold one V and one B,
// so the count is 1; the V at 0.5 s falls in the second stretch and makes it 2; the third has no
// keys and must leave it there. Holding V for 0.04 s still counts as one switch.
TEST_F(ControlSessionTest, EverySwitchBetweenFirstAndThirdPersonIsAnnouncedOnce) {
  Runtime& host = StartHost();
  PlayerParts me = OwnPlayer(host, host, 1);
  ViewChangeCounter* counter = nullptr;
  On(host, [&] { counter = &me.object->AddComponent<ViewChangeCounter>(); });
  Script(host, [](ScriptedInput& s, double now) {
    s.At(now + 0.1).Key(KeyCode::V, true).At(now + 0.14).Key(KeyCode::V, false);
    s.At(now + 0.2).Key(KeyCode::B, true).At(now + 0.24).Key(KeyCode::B, false);
    s.At(now + 0.5).Key(KeyCode::V, true).At(now + 0.54).Key(KeyCode::V, false);
  });
  StepSeconds(0.4);
  EXPECT_EQ(counter->count, 1);
  EXPECT_TRUE(me.rig->IsThirdView);
  EXPECT_EQ(me.rig->ThirdViewInvert, -1) << "B moved the camera to the other side";
  StepSeconds(0.4);
  EXPECT_EQ(counter->count, 2);
  EXPECT_FALSE(me.rig->IsThirdView);
  StepSeconds(0.4);
  EXPECT_EQ(counter->count, 2) << "no switch, no message";
}

// Two conditions are needed, a touch and a playing character, and the test adds them one at a
// time. The touch comes first and must be remembered, because the character appears only some
// frames later.
TEST_F(ControlSessionTest, TouchControlTakesOverOnceATouchArrivesAndAPlayingCharacterExists) {
  Runtime& host = StartHost();
  std::vector<GameObject*> controls;
  On(host, [&] {
    GameObject& touch = host.CreateGameObject("Touch");
    controls = {&host.CreateGameObject("Stick", &touch), &host.CreateGameObject("Fire", &touch)};
    touch.AddComponent<MobileController>();
  });
  auto expectShown = [&](bool shown, const char* stage) {
    for (GameObject* control : controls) EXPECT_EQ(control->ActiveSelf(), shown) << stage << ": " << control->Name();
  };
  Step(3);
  expectShown(false, "before any touch");

  Script(host, [](ScriptedInput& s, double now) { s.At(now).Touch(); });
  Step(3);
  expectShown(false, "touched, no playing character");
  On(host, [&] { EXPECT_FALSE(MouseLock::IsMobileControl()); });

  // OwnPlayer steps four frames itself, which is time enough for the controls to appear, so no
  // Step is needed before the checks.
  PlayerParts me = OwnPlayer(host, host, 1);
  expectShown(true, "touched, playing");
  EXPECT_FALSE(me.object->GetComponent<FPSInputController>()->Enabled()) << "the keyboard controller is off";
  On(host, [&] { EXPECT_TRUE(MouseLock::IsMobileControl()); });
  EXPECT_FALSE(host.GetInput().CursorLocked()) << "touch control frees the pointer";

  Script(host, [](ScriptedInput& s, double now) {
    s.At(now).JoystickAxis("Vertical", 1).JoystickAxis("Touch X", 2);
    // Look input adds up while the axis is held, so it is zeroed before a second frame can read
    // it: 2 units at 15 degrees give 30. "Vertical" stays pressed and walks for the whole second.
    s.At(now + 0.03).JoystickAxis("Touch X", 0);  // one frame of look
  });
  Vec3 start = me.object->GetTransform().Position();
  StepSeconds(1);
  EXPECT_NEAR(Yaw(me), 30, 0.1f) << "2 units of touch look, with the pointer free";
  // The heading is now 30 degrees, so the walk is spread over x and z and only its length is
  // compared.
  Vec3 walked = me.object->GetTransform().Position() - start;
  EXPECT_GT(Magnitude(walked), 2);
}

}  // namespace
}  // namespace morkel::test
