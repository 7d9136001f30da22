// character_motor_test.cpp: the character motor on its capsule: walking speeds, jumping and the early
// press, the held extra height, falling, sliding, climbing, body-state capsules, the ground messages,
// moving platforms, the ground ray of copies, the jump lean and the slope curve.
#include "game/character/character_motor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace morkel {

// Writes down the ground messages the motor sends to its object.
class MotorEventLog : public Component {
  MORKEL_COMPONENT(MotorEventLog, Component)
 public:
  void OnJump() { events.push_back("OnJump"); }
  void OnFall() { events.push_back("OnFall"); }
  void OnLand() { events.push_back("OnLand"); }
  // Kept in order of arrival, so tests can compare whole sequences and not just counts.
  std::vector<std::string> events;
};
// Messages find their handlers by the names given here, so a further handler needs its own Receive
// entry.
MORKEL_REGISTER_COMPONENT(MotorEventLog, Receive("OnJump", &MotorEventLog::OnJump),
                          Receive("OnFall", &MotorEventLog::OnFall), Receive("OnLand", &MotorEventLog::OnLand));

// Climbs every frame at `speed`, as the first-person control does inside a ladder.
class MotorLadderClimber : public Component {
  MORKEL_COMPONENT(MotorLadderClimber, Component)
 public:
  void Update() override {
    // On an object without a motor the climber does nothing.
    if (auto* motor = GetComponent<CharacterMotor>()) motor->Climb(speed);
  }
  // Signed: 2 climbs up, -2 climbs down.
  float speed = 0;
};
MORKEL_REGISTER_COMPONENT(MotorLadderClimber);

// Moves its object at a constant velocity every frame.
class MotorPlatformMover : public Component {
  MORKEL_COMPONENT(MotorPlatformMover, Component)
 public:
  void Update() override {
    Transform& transform = GetTransform();
    // Scaled by the frame time: a velocity of 2 moves the object 0.04 in a step of 0.02 s.
    transform.SetPosition(transform.Position() + velocity * static_cast<float>(Time::DeltaTime()));
  }
  Vec3 velocity{0, 0, 0};
};
MORKEL_REGISTER_COMPONENT(MotorPlatformMover);

namespace {

// Length of each step in seconds. The per-step figures in the tests depend on it: 50 steps are one
// second, and a fall at 20 per second squared gains 0.4 a step.
constexpr float kStep = 0.02f;
// The layer that counts as ground for a motor that is switched off; boxes are put on it unless a
// test asks for another.
constexpr int kGroundLayer = 8;

// A runtime with ground and one character whose feet start at the given point.
class MotorScene {
 public:
  // The scope lasts as long as the scene, so tests can touch components directly. The fixed seed
  // keeps runs repeatable.
  MotorScene() : runtime_({.name = "motor", .randomSeed = 3, .captureLog = true, .echoLog = false}), scope_(runtime_) {}

  // `position` is the centre of the box and `size` its full lengths, so a box of height 1 at y =
  // -0.5 has its top at 0.
  GameObject& Box(const std::string& name, Vec3 position, Vec3 size, Quat rotation = Identity(),
                  int layer = kGroundLayer) {
    GameObject& object = runtime_.CreateGameObject(name);
    object.SetLayer(layer);
    object.GetTransform().SetPosition(position);
    object.GetTransform().SetRotation(rotation);
    object.AddComponent<BoxCollider>().SetSize(size);
    return object;
  }
  // A 100 x 1 x 100 floor whose top is at y = 0.
  GameObject& Floor(int layer = kGroundLayer) { return Box("Floor", {0, -0.5f, 0}, {100, 1, 100}, Identity(), layer); }
  // A ramp rising towards +x at `degrees`, 80 long and 60 wide, its foot at the origin; returns its normal.
  Vec3 Ramp(float degrees) {
    float radians = degrees * kDeg2Rad;
    Vec3 along{std::cos(radians), std::sin(radians), 0};
    Vec3 normal{-std::sin(radians), std::cos(radians), 0};
    // The centre lies 40 up the slope and half the thickness below the surface, so the top face
    // starts exactly at the origin. At 30 degrees the slope runs along (0.866, 0.5, 0) with the
    // normal (-0.5, 0.866, 0).
    Box("Ramp", along * 40.0f - normal * 0.5f, {80, 1, 60}, Euler(0, 0, degrees));
    return normal;
  }

  // The scene remembers only the last character made here; the helpers that read the motor or its
  // events need one to exist.
  CharacterMotor& Character(Vec3 feet) {
    GameObject& object = runtime_.CreateGameObject("Player");
    object.GetTransform().SetPosition(feet);
    object.AddComponent<CharacterController>();
    CharacterMotor& motor = object.AddComponent<CharacterMotor>();
    events_ = &object.AddComponent<MotorEventLog>();
    motor_ = &motor;
    return motor;
  }
  // A character standing on the floor at the origin after settling.
  CharacterMotor& Standing() {
    Floor();
    // Starts slightly above the floor and lets ten steps bring it to rest, so tests begin from
    // real ground contact.
    CharacterMotor& motor = Character({0, 0.1f, 0});
    Steps(10);
    return motor;
  }

  void Steps(int count) {
    for (int i = 0; i < count; ++i) runtime_.Step(kStep);
  }
  // Steps until the motor is grounded; the number of steps taken, or nullopt after `limit`.
  std::optional<int> StepsUntilGrounded(int limit) {
    // Steps before it looks, so a motor that is already grounded gives 1, not 0.
    for (int i = 1; i <= limit; ++i) {
      Steps(1);
      if (motor_->grounded) return i;
    }
    return std::nullopt;
  }
  Vec3 Position() const { return motor_->GetTransform().Position(); }
  float HorizontalSpeed() const {
    // Leaves out the vertical part, so falling or jumping does not count as walking speed.
    return Magnitude(Vec3(motor_->movement.velocity.x, 0, motor_->movement.velocity.z));
  }
  CharacterController& Capsule() const { return *motor_->controller; }
  std::vector<std::string>& Events() { return events_->events; }
  Runtime& GetRuntime() { return runtime_; }

 private:
  Runtime runtime_;
  // Must be declared after runtime_: it is built from it and has to be destroyed before it.
  RuntimeScope scope_;
  CharacterMotor* motor_ = nullptr;
  MotorEventLog* events_ = nullptr;
};

TEST(CharacterMotor, SpeedsUpFromRestByHalfTheDifferenceThenTheAcceleration) {
  struct Case {
    const char* name;
    bool airborne;
    bool useFixedUpdate;
    float afterFirst;
    float afterFifth;
  };
  // Ground: 2.5 at once + 30 x 0.02, then 0.6 a step up to 5. Air: 2.5 + 20 x 0.02, then 0.4 a step.
  for (const Case& c : {Case{"ground", false, true, 3.1f, 5.0f}, Case{"air", true, true, 2.9f, 4.5f},
                        Case{"ground, stepped once a frame", false, false, 3.1f, 5.0f}}) {
    SCOPED_TRACE(c.name);
    MotorScene scene;
    // The airborne scene has no floor at all, so nothing can ground the character during the five
    // steps.
    CharacterMotor& motor = c.airborne ? scene.Character({0, 50, 0}) : scene.Standing();
    motor.useFixedUpdate = c.useFixedUpdate;
    motor.grounded = !c.airborne;
    motor.inputMoveDirection = Vector3::forward;
    scene.Steps(1);
    EXPECT_NEAR(scene.HorizontalSpeed(), c.afterFirst, 0.01f);
    // On the ground 3.1 + 4 x 0.6 would be 5.5 and stops at the limit of 5; in the air 2.9 + 4 x
    // 0.4 gives 4.5, still below it.
    scene.Steps(4);
    EXPECT_NEAR(scene.HorizontalSpeed(), c.afterFifth, 0.01f);
    // The whole speed lies along the input direction, with no sideways part.
    EXPECT_NEAR(motor.movement.velocity.z, c.afterFifth, 0.01f);
    EXPECT_EQ(motor.grounded, !c.airborne);
  }
}

TEST(CharacterMotor, WalksUphillSlowerByTheSlopeCurve) {
  MotorScene scene;
  scene.Floor();
  scene.Ramp(30);
  CharacterMotor& motor = scene.Character({-3, 0.1f, 0});
  scene.Steps(10);
  motor.inputMoveDirection = Vector3::right;
  // Three seconds: the 3 units to the foot of the ramp take about 0.6 s at full speed, and the
  // rest is spent climbing, so the speed has settled.
  scene.Steps(150);
  ASSERT_GT(scene.Position().x, 3);  // well up the ramp
  EXPECT_TRUE(motor.grounded);
  EXPECT_FALSE(motor.TooSteep());
  // Along a 30 degree rise the curve gives 1 - 30 / 90 of the full speed.
  EXPECT_NEAR(Magnitude(motor.movement.velocity), 5 * 2.0f / 3, 0.1f);
}

TEST(CharacterMotor, WithoutControlTheInputIsClearedAndJumpingDisarmed) {
  MotorScene scene;
  CharacterMotor& motor = scene.Standing();
  Vec3 start = scene.Position();
  // Control is taken away before the inputs are set, so the motor itself has to clear the
  // direction and ignore the jump.
  motor.SetControllable(false);
  motor.inputMoveDirection = Vector3::forward;
  motor.inputJump = true;
  scene.Steps(10);
  EXPECT_EQ(motor.inputMoveDirection, Vector3::zero);
  EXPECT_FALSE(motor.IsJumping());
  EXPECT_TRUE(motor.grounded);
  EXPECT_NEAR(Distance(scene.Position(), start), 0, 1e-3f);
  EXPECT_TRUE(scene.Events().empty());
}

TEST(CharacterMotor, SpeedEllipseGivesEachAxisItsSpeedAndBoostsForwardCubed) {
  MotorScene scene;
  CharacterMotor& motor = scene.Character({0, 0, 0});
  motor.maxForwardSpeed = 6;
  motor.maxSidewaysSpeed = 3;
  motor.maxBackwardsSpeed = 2;
  // No step is run in this test: the result follows from the speed fields and the direction alone.
  EXPECT_FLOAT_EQ(motor.MaxSpeedInDirection({0, 0, 1}), 6);
  EXPECT_FLOAT_EQ(motor.MaxSpeedInDirection({0, 0, -1}), 2);
  EXPECT_FLOAT_EQ(motor.MaxSpeedInDirection({-1, 0, 0}), 3);
  EXPECT_FLOAT_EQ(motor.MaxSpeedInDirection({0, 0, 0}), 0);
  // Between the axes the speed lies between the sideways 3 and the forward 6; only these bounds
  // are checked.
  float diagonal = motor.MaxSpeedInDirection(Normalized(Vec3(1, 0, 1)));
  EXPECT_GT(diagonal, 3);
  EXPECT_LT(diagonal, 6);
  // The boost counts three times forward and once sideways: 6 x 2 x 2 x 2 = 48 against 3 x 2 = 6.
  motor.boostMults = 2;
  EXPECT_FLOAT_EQ(motor.MaxSpeedInDirection({0, 0, 1}), 6 * 8);
  EXPECT_FLOAT_EQ(motor.MaxSpeedInDirection({1, 0, 0}), 3 * 2);
}

TEST(CharacterMotor, JumpsAtTheSpeedOfTheBaseHeight) {
  MotorScene scene;
  CharacterMotor& motor = scene.Standing();
  EXPECT_FLOAT_EQ(motor.CalculateJumpVerticalSpeed(1.6f), std::sqrt(2 * 1.6f * 10));
  motor.inputJump = true;
  scene.Steps(1);
  // The step that launches the jump takes no gravity off yet: the speed is still the full 5.657.
  EXPECT_NEAR(motor.movement.velocity.y, std::sqrt(2 * 1.6f * 10), 1e-3f);
  EXPECT_TRUE(motor.IsJumping());
  EXPECT_FALSE(motor.grounded);
  EXPECT_EQ(scene.Events(), std::vector<std::string>{"OnJump"});
}

TEST(CharacterMotor, HoldingJumpCancelsHalfTheAirGravityForExtraHeightOverJumpSpeed) {
  struct Case {
    const char* name;
    bool hold;
    int pushedSteps;  // steps whose vertical speed fell by 0.2 instead of 0.4
  };
  // 1.6 / 5.657 = 0.283 s: 14 steps of 0.02 s.
  for (const Case& c : {Case{"held", true, 14}, Case{"released at once", false, 0}}) {
    SCOPED_TRACE(c.name);
    MotorScene scene;
    CharacterMotor& motor = scene.Standing();
    motor.inputJump = true;
    scene.Steps(1);
    // The launch needs the button in both cases; what differs is whether it is still down from the
    // second step on.
    motor.inputJump = c.hold;
    int pushed = 0;
    // Twenty steps cover the 14 pushed ones and six more at full gravity, and end before either
    // jump comes back to the floor.
    for (int i = 0; i < 20; ++i) {
      float before = motor.movement.velocity.y;
      scene.Steps(1);
      float change = motor.movement.velocity.y - before;
      // Sorts the steps by their change of speed: 0.2 lost is a pushed step, and anything else has
      // to be exactly the normal 0.4, so no third rate can slip through.
      if (std::abs(change + 0.2f) < 1e-3f) {
        ++pushed;
      } else {
        EXPECT_NEAR(change, -0.4f, 1e-3f) << "step " << i;
      }
    }
    EXPECT_EQ(pushed, c.pushedSteps);
  }
}

TEST(CharacterMotor, FallsAtTwiceTheGravityUpToTheFallSpeedLimit) {
  MotorScene scene;
  CharacterMotor& motor = scene.Character({0, 200, 0});
  motor.grounded = false;
  for (int step = 1; step <= 60; ++step) {
    scene.Steps(1);
    // The limit is reached at step 50 (50 x 0.4 = 20), so the last ten steps check that the speed
    // stays there.
    EXPECT_NEAR(motor.movement.velocity.y, -std::min(0.4f * step, 20.0f), 0.02f) << "step " << step;
  }
}

TEST(CharacterMotor, AJumpPressedShortlyBeforeLandingJumpsOnLanding) {
  // The reference run and the cases share this setup, so they fall alike and the landing step
  // found once is valid for each case.
  auto drop = [](MotorScene& scene) -> CharacterMotor& {
    scene.Floor();
    CharacterMotor& motor = scene.Character({0, 3, 0});
    motor.grounded = false;
    return motor;
  };
  int landing = 0;
  {
    // The reference scene lives in a block of its own, so that its runtime and scope are gone
    // before the cases make theirs.
    MotorScene reference;
    drop(reference);
    std::optional<int> steps = reference.StepsUntilGrounded(200);
    ASSERT_TRUE(steps);
    landing = *steps;
  }
  struct Case {
    const char* name;
    float pressBefore;    // seconds before the landing step
    float releaseBefore;  // seconds before the landing step; negative: held
    bool jumps;
  };
  for (const Case& c : {Case{"0.15 s before", 0.15f, -1, true}, Case{"0.25 s before", 0.25f, -1, false},
                        Case{"released before landing", 0.1f, 0.04f, false}}) {
    SCOPED_TRACE(c.name);
    MotorScene scene;
    CharacterMotor& motor = drop(scene);
    // Turns seconds into steps: released 0.04 s before landing means two steps earlier, and a
    // press 0.1 s before means five.
    int press = landing - static_cast<int>(std::lround(c.pressBefore / kStep));
    // Step 1000 lies far beyond the end of the loop, so the button counts as held throughout.
    int release = c.releaseBefore < 0 ? 1000 : landing - static_cast<int>(std::lround(c.releaseBefore / kStep));
    for (int step = 1; step <= landing + 5; ++step) {
      motor.inputJump = step >= press && step < release;
      scene.Steps(1);
      // Confirms that pressing the button in the air has not moved the landing away from the
      // reference step.
      if (step == landing) {
        EXPECT_TRUE(motor.grounded);
      }
    }
    EXPECT_EQ(motor.IsJumping(), c.jumps);
    std::vector<std::string> expected = {"OnLand"};
    // The landing is reported first, then the jump that the early press had stored.
    if (c.jumps) expected.push_back("OnJump");
    EXPECT_EQ(scene.Events(), expected);
  }
}

TEST(CharacterMotor, SlidesDownTooSteepGroundWithFullSidewaysAndPartAlongSlopeControl) {
  struct Case {
    const char* name;
    Vec3 input;
    float speed;     // along the ground at the end
    float sideways;  // the sideways horizontal part over the downhill horizontal part
  };
  // Downhill input adds 40 % of the sliding speed, uphill input takes 40 % away; sideways input counts
  // in full, as much sideways as the slope gives downhill.
  for (const Case& c : {Case{"no input", {0, 0, 0}, 15, 0}, Case{"downhill", {-1, 0, 0}, 15 * 1.4f, 0},
                        Case{"uphill", {1, 0, 0}, 15 * 0.6f, 0},
                        Case{"sideways", {0, 0, 1}, 15 * std::sqrt(2.0f), 1}}) {
    SCOPED_TRACE(c.name);
    MotorScene scene;
    Vec3 normal = scene.Ramp(60);
    // A point 60 up the slope, at about (30, 52), dropped from 0.3 above. Even at 21 a second, 1.2
    // s of sliding uses only about 25 of that length, so the foot of the ramp is not reached.
    CharacterMotor& motor = scene.Character(Vec3(60 * std::cos(60 * kDeg2Rad), 60 * std::sin(60 * kDeg2Rad) + 0.3f, 0));
    ASSERT_TRUE(scene.StepsUntilGrounded(20));
    motor.inputMoveDirection = c.input;
    scene.Steps(60);
    EXPECT_TRUE(motor.IsSliding());
    Vec3 velocity = motor.movement.velocity;
    EXPECT_NEAR(Magnitude(velocity), c.speed, 0.3f);
    // A velocity at right angles to the normal runs along the surface, neither into it nor away
    // from it.
    EXPECT_NEAR(Dot(velocity, normal), 0, 0.3f);
    // Downhill is towards -x, because the ramp rises towards +x; even uphill input only slows the
    // slide and does not turn it round.
    EXPECT_LT(velocity.x, -1);
    EXPECT_NEAR(velocity.z / -velocity.x, c.sideways, 0.02f);
  }
}

TEST(CharacterMotor, ClimbingMovesOnlyAsTheLadderSaysWithoutGravity) {
  struct Case {
    const char* name;
    float climbSpeed;
    Vec3 input;
    float rise;  // over 50 frames
  };
  for (const Case& c : {Case{"up", 2, {0, 0, 0}, 2}, Case{"down with backward input", -2, {0, 0, -1}, -2}}) {
    SCOPED_TRACE(c.name);
    MotorScene scene;
    scene.Floor();
    CharacterMotor& motor = scene.Character({0, 5, 0});
    motor.grounded = false;
    // One step of free fall first, so the climb begins with a downward speed that it has to
    // cancel.
    scene.Steps(1);
    motor.GetGameObject().AddComponent<MotorLadderClimber>().speed = c.climbSpeed;
    motor.inputMoveDirection = c.input;
    // The first climbing step is left out of the measurement; the 50 after it are one second, so a
    // speed of 2 gives a rise of 2.
    scene.Steps(1);
    Vec3 start = scene.Position();
    scene.Steps(50);
    EXPECT_NEAR(scene.Position().y - start.y, c.rise, 0.05f);
    EXPECT_NEAR(scene.Position().x, start.x, 1e-4f);
    // The second case holds backward input, which must not move the character along z while it
    // climbs.
    EXPECT_NEAR(scene.Position().z, start.z, 1e-4f);
    // The height changes while the motor's own vertical velocity stays at zero, so no fall speed
    // builds up on the ladder.
    EXPECT_NEAR(motor.movement.velocity.y, 0, 1e-3f);
  }
}

TEST(CharacterMotor, TheBodyStatePresetShapesTheCapsuleAtTheNextStep) {
  MotorScene scene;
  CharacterMotor& motor = scene.Standing();
  MotorPreset crouch;
  // Half of the height 0.9, which keeps the bottom of the capsule at the feet.
  crouch.Center = {0, 0.45f, 0};
  crouch.Height = 0.9f;
  crouch.FPSCamOffset = {0, 0.8f, 0};
  // The motor already has a preset at index 0 with the standing height of 1.8, so this one becomes
  // index 1.
  motor.MotorPreset.push_back(crouch);
  EXPECT_FLOAT_EQ(scene.Capsule().Height(), 1.8f);
  EXPECT_FLOAT_EQ(scene.Capsule().Radius(), 0.3f);

  // Setting the index alone changes nothing; the capsule takes the new shape in the next step.
  motor.MovementIndex = 1;
  EXPECT_FLOAT_EQ(scene.Capsule().Height(), 1.8f);
  scene.Steps(1);
  EXPECT_FLOAT_EQ(scene.Capsule().Height(), 0.9f);
  EXPECT_FLOAT_EQ(scene.Capsule().Center().y, 0.45f);

  motor.MovementIndex = 7;  // no such preset: the capsule stays as it is
  scene.Steps(1);
  EXPECT_FLOAT_EQ(scene.Capsule().Height(), 0.9f);
  motor.MovementIndex = 0;
  scene.Steps(1);
  EXPECT_FLOAT_EQ(scene.Capsule().Height(), 1.8f);
  EXPECT_TRUE(motor.grounded);
}

TEST(CharacterMotor, SendsJumpLandFallLandAcrossAJumpAndALedge) {
  MotorScene scene;
  scene.Floor();
  scene.Box("Ledge", {0, 1, 0}, {4, 2, 4});  // top at y = 2, edge at x = 2
  CharacterMotor& motor = scene.Character({0, 2.1f, 0});
  scene.Steps(5);
  // Settling the last 0.1 onto the ledge is not reported as a fall or a landing.
  EXPECT_TRUE(scene.Events().empty());
  motor.inputJump = true;
  scene.Steps(1);
  // Released straight away, so that the landing does not find a jump still being asked for.
  motor.inputJump = false;
  ASSERT_TRUE(scene.StepsUntilGrounded(100));
  motor.inputMoveDirection = Vector3::right;
  // 1.2 s at up to 5 a second is enough to pass the edge 2 units away.
  scene.Steps(60);
  ASSERT_TRUE(scene.StepsUntilGrounded(100));
  // Tells the floor from the ledge: without it, a character that never left the ledge would count
  // as grounded too.
  EXPECT_LT(scene.Position().y, 0.5f);
  EXPECT_EQ(scene.Events(), (std::vector<std::string>{"OnJump", "OnLand", "OnFall", "OnLand"}));
}

TEST(CharacterMotor, RidesAMovingPlatformAndTakesItsVelocityOnAJump) {
  struct Case {
    const char* name;
    MovementTransferOnJump transfer;
    float inherited;             // horizontal speed along x right after the jump
    std::optional<float> drift;  // how far along x the next ten steps in the air carry it
  };
  // The drift is left empty where only the inherited speed matters. In the locked case the
  // character has no speed of its own, yet the platform still carries it 2 x 10 x 0.02 = 0.4 in
  // the air.
  for (const Case& c : {Case{"initial transfer", MovementTransferOnJump::InitTransfer, 2, std::nullopt},
                        Case{"permanent transfer", MovementTransferOnJump::PermaTransfer, 2, std::nullopt},
                        Case{"no transfer", MovementTransferOnJump::None, 0, 0.0f},
                        Case{"locked", MovementTransferOnJump::PermaLocked, 0, 2 * 10 * kStep}}) {
    SCOPED_TRACE(c.name);
    MotorScene scene;
    GameObject& platform = scene.Box("Platform", {0, -0.5f, 0}, {6, 1, 6});
    CharacterMotor& motor = scene.Character({0, 0.1f, 0});
    motor.movingPlatform.movementTransfer = c.transfer;
    scene.Steps(10);
    ASSERT_TRUE(motor.grounded);
    EXPECT_EQ(motor.movingPlatform.activePlatform.Get(), &platform);

    // The platform starts moving only once the character stands on it, so the distance measured is
    // the ride alone.
    platform.AddComponent<MotorPlatformMover>().velocity = {2, 0, 0};
    Vec3 start = scene.Position();
    scene.Steps(50);  // one second
    EXPECT_NEAR(scene.Position().x - start.x, 2, 0.1f);
    EXPECT_TRUE(motor.grounded);
    EXPECT_NEAR(motor.movingPlatform.platformVelocity.x, 2, 1e-3f);

    motor.inputJump = true;
    scene.Steps(1);
    motor.inputJump = false;
    EXPECT_TRUE(motor.IsJumping());
    // Right after the jump the character's own velocity holds the platform's 2 only in the two
    // transferring cases; otherwise it is 0.
    EXPECT_NEAR(motor.movement.velocity.x, c.inherited, 1e-3f);
    EXPECT_NEAR(motor.movement.frameVelocity.x, c.inherited, 1e-3f);
    if (c.drift) {
      float before = scene.Position().x;
      scene.Steps(10);
      EXPECT_FALSE(motor.grounded);
      EXPECT_NEAR(scene.Position().x - before, *c.drift, 0.01f);
    }
  }
}

TEST(CharacterMotor, LandingOnANewPlatformMakesTheVelocityRelativeToItAfterTwoPhysicsSteps) {
  struct Case {
    const char* name;
    MovementTransferOnJump transfer;
    bool corrected;
  };
  for (const Case& c : {Case{"initial transfer", MovementTransferOnJump::InitTransfer, true},
                        Case{"no transfer", MovementTransferOnJump::None, false}}) {
    SCOPED_TRACE(c.name);
    MotorScene scene;
    GameObject& platform = scene.Box("Platform", {0, -0.5f, 0}, {30, 1, 30});
    // This platform moves from the start, so the character comes down on ground that is already in
    // motion.
    platform.AddComponent<MotorPlatformMover>().velocity = {2, 0, 0};
    CharacterMotor& motor = scene.Character({0, 1, 0});
    motor.grounded = false;
    motor.movingPlatform.movementTransfer = c.transfer;
    ASSERT_TRUE(scene.StepsUntilGrounded(50));
    EXPECT_EQ(motor.movingPlatform.activePlatform.Get(), &platform);
    std::optional<int> correctedAt;
    // Frame 0 looks at the state left by the landing step itself, before any further step.
    for (int frame = 0; frame <= 5; ++frame) {
      if (frame > 0) scene.Steps(1);
      // The character falls straight down, so relative to a platform moving at +2 its velocity
      // becomes about -2; passing -1 marks the correction.
      if (!correctedAt && motor.movement.velocity.x < -1) correctedAt = frame;
    }
    EXPECT_EQ(correctedAt.has_value(), c.corrected);
    // Not at once: the platform's velocity is measured over two physics steps first.
    if (correctedAt) {
      EXPECT_GE(*correctedAt, 2);
    }
  }
}

TEST(CharacterMotor, AFollowingCopyIsGroundedOnlyByGroundOfTheGroundLayer) {
  struct Case {
    const char* name;
    int floorLayer;
    bool ownHitBox;  // a collider of the character's own under its feet, on the ground layer
    float height;    // of the feet above the floor
    bool grounded;
  };
  for (const Case& c : {Case{"on the ground layer", kGroundLayer, false, 0.1f, true},
                        Case{"within the step offset", kGroundLayer, false, 0.25f, true},
                        Case{"too high", kGroundLayer, false, 0.5f, false},
                        Case{"on another layer", 0, false, 0.1f, false},
                        Case{"on its own hit box", kGroundLayer, true, 0.1f, false}}) {
    SCOPED_TRACE(c.name);
    MotorScene scene;
    scene.Floor(c.floorLayer);
    CharacterMotor& motor = scene.Character({0, c.height, 0});
    // With the motor off the character stands for a copy that follows its owner: the ground is
    // still looked for, but the motor moves nothing.
    motor.isEnabled = false;
    if (c.ownHitBox) {
      GameObject& box = scene.GetRuntime().CreateGameObject("HitBox", &motor.GetGameObject());
      box.SetLayer(kGroundLayer);
      // The box reaches from 0.05 to 0.15 above the feet. Floor and height are those of the first
      // case, so the box alone makes the difference.
      box.GetTransform().SetLocalPosition({0, 0.1f, 0});
      box.AddComponent<BoxCollider>().SetSize({0.2f, 0.1f, 0.2f});
    }
    scene.Steps(3);
    EXPECT_EQ(motor.grounded, c.grounded);
    EXPECT_NEAR(scene.Position().y, c.height, 1e-5f);  // a copy is never moved by its motor
  }
}

TEST(CharacterMotor, TheJumpLeansAllTheWayToTheGroundNormalAndNoFurther) {
  MotorScene scene;
  Vec3 normal = scene.Ramp(30);
  // A point 10 up the slope, at about (8.7, 5), dropped from 0.2 above it.
  CharacterMotor& motor = scene.Character(Vec3(10 * std::cos(30 * kDeg2Rad), 10 * std::sin(30 * kDeg2Rad) + 0.2f, 0));
  motor.grounded = false;
  ASSERT_TRUE(scene.StepsUntilGrounded(20));
  scene.Steps(3);
  // The slope has to count as walkable here; the lean is meant to be that of ordinary ground, not
  // of a slide.
  ASSERT_FALSE(motor.TooSteep());
  motor.inputJump = true;
  scene.Steps(1);
  ASSERT_TRUE(motor.IsJumping());
  // perpAmount 2 blends past the normal only if unclamped; clamped it is the normal itself.
  EXPECT_NEAR(motor.jumping.jumpDir.x, normal.x, 1e-3f);
  EXPECT_NEAR(motor.jumping.jumpDir.y, normal.y, 1e-3f);
  EXPECT_NEAR(motor.jumping.jumpDir.z, 0, 1e-3f);
}

TEST(CharacterMotor, TheSlopeCurveIsLinearBetweenKeysAndFlatBeyondThem) {
  struct Case {
    float angle;
    float factor;
  };
  // A motor made on its own serves only to supply the default curve; no scene is needed.
  SlopeCurve curve = CharacterMotor().slopeSpeedMultiplier;
  // Flat at 1 up to 0 degrees, then falling to 0 at 90: 30 degrees gives 1 - 30 / 90 = 2 / 3.
  // Beyond the outer keys, -120 and 135 keep the end values 1 and 0.
  for (const Case& c : {Case{-120, 1}, Case{-90, 1}, Case{-45, 1}, Case{0, 1}, Case{30, 2.0f / 3}, Case{45, 0.5f},
                        Case{90, 0}, Case{135, 0}}) {
    EXPECT_NEAR(curve.Evaluate(c.angle), c.factor, 1e-6f) << c.angle;
  }
  // A curve without keys leaves the speed unchanged.
  EXPECT_FLOAT_EQ(SlopeCurve{}.Evaluate(20), 1);
}

TEST(CharacterMotor, ACeilingEndsTheHeldExtraHeight) {
  MotorScene scene;
  scene.Box("Ceiling", {0, 2.6f, 0}, {10, 1, 10});  // underside at y = 2.1, 0.2 above the head
  CharacterMotor& motor = scene.Standing();
  motor.inputJump = true;
  scene.Steps(1);
  // The hold has to be active first, or finding it ended later would prove nothing.
  ASSERT_TRUE(motor.jumping.holdingJumpButton);
  // The character rises about 0.11 a step, so ten steps are ample to close the gap; the limit
  // keeps a missed ceiling from looping forever.
  for (int i = 0; i < 10 && !motor.IsTouchingCeiling(); ++i) scene.Steps(1);
  ASSERT_TRUE(motor.IsTouchingCeiling());
  // The button is still down, so the ceiling ended the hold and not a release.
  EXPECT_TRUE(motor.inputJump);
  EXPECT_FALSE(motor.jumping.holdingJumpButton);
  EXPECT_LT(motor.movement.velocity.y, 2);  // the real rise, cut short by the ceiling
  EXPECT_LT(scene.Position().y, 0.4f);
}

}  // namespace
}  // namespace morkel
