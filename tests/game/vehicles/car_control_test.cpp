// car_control_test.cpp: the car's server step on a small wheel fixture (engine, speed limit, driven
// wheels, brakes, steering, bad gear content), the skid sound, the gear choice, and the seat text.
#include "game/vehicles/car_control.h"
#include "game/vehicles/seat.h"
#include "game/vehicles/vehicle.h"
#include "runtime/audio/audio.h"
#include "runtime/physics/physics.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace morkel::test {
namespace {

// A 600 kg box on four wheels of radius 0.3 with a CarControl, outside any session (it simulates).
class CarFixture : public ::testing::Test {
 protected:
  CarFixture() : runtime_({.name = "car", .randomSeed = 3, .captureLog = true, .echoLog = false}), scope_(runtime_) {
    GameObject& ground = runtime_.CreateGameObject("Ground");
    // The ground box is 1 high and centred at -0.5, which puts its top at y = 0.
    ground.GetTransform().SetPosition(Vec3(0, -0.5f, 0));
    ground.AddComponent<BoxCollider>().SetSize(Vec3(400, 1, 400));
    car_ = &runtime_.CreateGameObject("Car");
    car_->GetTransform().SetPosition(Vec3(0, 0.2f, 0));
    car_->AddComponent<BoxCollider>().SetSize(Vec3(1.6f, 0.4f, 3));
    body_ = &car_->AddComponent<Rigidbody>();
    body_->SetMass(600);
    control_ = &car_->AddComponent<CarControl>();
    // Front left, front right, rear left, rear right: negative x is left and positive z is front.
    // Motor() and Brakes() report in this same order, so the wheel links below and the expected
    // arrays in the cases depend on it.
    const std::array<Vec3, 4> places{Vec3(-0.7f, -0.1f, 1.1f), Vec3(0.7f, -0.1f, 1.1f), Vec3(-0.7f, -0.1f, -1.1f),
                                     Vec3(0.7f, -0.1f, -1.1f)};
    for (size_t i = 0; i < 4; ++i) {
      GameObject& wheel = runtime_.CreateGameObject("Wheel" + std::to_string(i), car_);
      wheel.GetTransform().SetLocalPosition(places[i]);
      wheels_[i] = &wheel.AddComponent<WheelCollider>();
      wheels_[i]->SetRadius(0.3f);
      wheels_[i]->SetSuspensionDistance(0.2f);
    }
    control_->Wheel_FL = wheels_[0];
    control_->Wheel_FR = wheels_[1];
    control_->Wheel_RL = wheels_[2];
    control_->Wheel_RR = wheels_[3];
    // Ratios and torque are picked for round results: 600 / 3 = 200, 600 / 2 = 300 and 600 / 1 =
    // 600 per driven wheel.
    control_->GearRatio = {3, 2, 1};
    control_->EngineTorque = 600;
    control_->SteerAngle = 10;
    // One frame runs before any test body, so the tests start from components that have already
    // been stepped.
    runtime_.Step(0.02);
  }
  // Returns all four at once so that a case also catches torque on a wheel that should have none.
  std::array<float, 4> Motor() const {
    return {wheels_[0]->MotorTorque(), wheels_[1]->MotorTorque(), wheels_[2]->MotorTorque(), wheels_[3]->MotorTorque()};
  }
  std::array<float, 4> Brakes() const {
    return {wheels_[0]->BrakeTorque(), wheels_[1]->BrakeTorque(), wheels_[2]->BrakeTorque(), wheels_[3]->BrakeTorque()};
  }

  // Must stay above scope_, which is built from it: members are constructed in the order of
  // declaration and destroyed in reverse.
  Runtime runtime_;
  RuntimeScope scope_;
  // This pointer and those below do not own anything; the objects are created in runtime_ and must
  // not be used beyond it.
  GameObject* car_ = nullptr;
  Rigidbody* body_ = nullptr;
  CarControl* control_ = nullptr;
  std::array<WheelCollider*, 4> wheels_{};
};

// Each case calls Controller and then ServerStep by hand, with no frame in between, so the torques
// read back are those this one step wrote.
TEST_F(CarFixture, TheServerStepTurnsInputIntoTorqueBrakesAndSteering) {
  struct Case {
    const char* what;
    bool engine;
    MortorType type;
    Vec2 input;
    bool brake;
    float speed;  // m/s, set before the step
    std::vector<float> ratios;
    int32_t gear;
    std::array<float, 4> motor;   // FL, FR, RL, RR
    std::array<float, 4> brakes;
  };
  // The torque is EngineTorque / ratio x throttle, and each driven wheel gets all of it, not a
  // share: half throttle in second gear is 600 / 2 x 0.5 = 150 on both front wheels. Gears count
  // from 0, so gear 2 has ratio 1 and full reverse gives -600. A missing gear or a ratio of 0 must
  // end in zero torque, not in a read past the list or a division by zero.
  const std::vector<Case> cases{
      {"engine off: no torque, rear brakes held", false, MortorType::Rear, {0, 1}, false, 0, {3, 2, 1}, 0,
       {0, 0, 0, 0}, {0, 0, 1000, 1000}},
      {"rear drive in first gear: 600 / 3", true, MortorType::Rear, {0, 1}, false, 0, {3, 2, 1}, 0,
       {0, 0, 200, 200}, {0, 0, 0, 0}},
      {"front drive in second gear, half throttle", true, MortorType::Front, {0, 0.5f}, false, 0, {3, 2, 1}, 1,
       {150, 150, 0, 0}, {0, 0, 0, 0}},
      {"four wheels, reversing", true, MortorType::FourWheel, {0, -1}, false, 0, {3, 2, 1}, 2,
       {-600, -600, -600, -600}, {0, 0, 0, 0}},
      {"above maxSpeed: no torque", true, MortorType::Rear, {0, 1}, false, 45, {3, 2, 1}, 0,
       {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"the brake holds the rear wheels only", true, MortorType::Rear, {0, 0}, true, 0, {3, 2, 1}, 0,
       {0, 0, 0, 0}, {0, 0, 1000, 1000}},
      {"released input coasts", true, MortorType::Rear, {0, 0}, false, 0, {3, 2, 1}, 0,
       {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"no gear ratios: no torque", true, MortorType::Rear, {0, 1}, false, 0, {}, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"a gear past the list: no torque", true, MortorType::Rear, {0, 1}, false, 0, {3, 2, 1}, 5,
       {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"a zero ratio: no torque", true, MortorType::Rear, {0, 1}, false, 0, {0}, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the last case left on the wheels; otherwise an old torque could pass for the
    // result of this step.
    for (WheelCollider* wheel : wheels_) {
      wheel->SetMotorTorque(0);
      wheel->SetBrakeTorque(0);
    }
    // The car faces +Z, so this is its forward speed; at 45 the speed limit cuts the torque but
    // does not brake.
    body_->SetVelocity(Vec3(0, 0, c.speed));
    control_->IsEngineStarted = c.engine;
    control_->Type = c.type;
    control_->GearRatio = c.ratios;
    control_->CurrentGear = c.gear;
    control_->Controller(c.input, c.brake);
    control_->ServerStep();
    EXPECT_EQ(Motor(), c.motor);
    EXPECT_EQ(Brakes(), c.brakes);
    // Input counts for one step only. A driver has to send it again each frame, or the car coasts.
    EXPECT_EQ(control_->inputAxis, Vec2(0, 0)) << "the input is used up";
    EXPECT_FALSE(control_->inputBrake);
    EXPECT_FALSE(body_->IsKinematic());
  }
  // The last case stood still, so Speed must have dropped back from the 45 m/s of an earlier one.
  EXPECT_NEAR(control_->Speed, 0, 1e-3f);

  control_->IsEngineStarted = true;
  // The last case left a single ratio of 0; the steering check starts again from a usable gearbox.
  control_->GearRatio = {3, 2, 1};
  control_->CurrentGear = 0;
  control_->Controller(Vec2(0.5f, 0), false);
  control_->ServerStep();
  // Half of the steering input times SteerAngle: 0.5 x 10 = 5, on the front wheels only.
  EXPECT_FLOAT_EQ(wheels_[0]->SteerAngle(), 5);
  EXPECT_FLOAT_EQ(wheels_[1]->SteerAngle(), 5);
  EXPECT_FLOAT_EQ(wheels_[2]->SteerAngle(), 0);
  EXPECT_FLOAT_EQ(control_->steerAngleTemp, 5);
  EXPECT_FLOAT_EQ(control_->audiopitch, 1) << "standing: the engine idles at pitch 1";
}

TEST_F(CarFixture, TheSkidSoundPlaysWhileTheRearRightWheelSlipsPastTheThreshold) {
  GameObject& sound = runtime_.CreateGameObject("Skid", car_);
  auto& skid = sound.AddComponent<AudioSource>();
  skid.SetClipName("hit");
  skid.SetLoop(true);
  // With play on awake set and the source disabled, enabling it is enough to start the clip. That
  // is why the loop checks both Enabled and IsPlaying.
  skid.SetPlayOnAwake(true);
  skid.SetEnabled(false);
  control_->skidAudio = &skid;
  control_->IsEngineStarted = true;
  runtime_.Step(0.02);
  ASSERT_FALSE(skid.Enabled()) << "at rest";
  struct Case {
    const char* what;
    // The angle off the heading is atan(x / z): 0.6 / 6 gives about 6 degrees and 2.4 / 6 about
    // 22, so the threshold is passed somewhere between the two.
    Vec3 velocity;  // the body's, set before the step; the car faces +Z
    bool skids;
  };
  // A slide turns the car, so the cases below the threshold come first.
  for (const Case& c : std::vector<Case>{{"rolling straight", {0, 0, 6}, false},
                                         {"6 degrees off its heading", {0.6f, 0, 6}, false},
                                         {"22 degrees off its heading", {2.4f, 0, 6}, true},
                                         {"sliding sideways", {5, 0, 0}, true}}) {
    SCOPED_TRACE(c.what);
    for (int frame = 0; frame < 2; ++frame) {  // held for two frames: each reads a fresh physics step
      // Set again before every frame, because the tyres slow and turn a sliding body during the
      // step; zero spin keeps the slip angle close to the one the case names.
      body_->SetVelocity(c.velocity);
      body_->SetAngularVelocity(Vec3(0, 0, 0));
      runtime_.Step(0.02);
    }
    EXPECT_EQ(skid.Enabled(), c.skids);
    EXPECT_EQ(skid.IsPlaying(), c.skids);
  }
}

TEST_F(CarFixture, TheGearSearchWithRatiosThreeTwoOne) {
  // The front-left wheel turns at exactly `rpm`: the body is kinematic and moved rpm / 60 x 2 pi x 0.3
  // metres a second.
  control_->SetEnabled(false);  // its step would make the body dynamic again
  // A kinematic body goes exactly where it is put, so neither engine nor friction can change the
  // wheel speed a case asks for.
  body_->SetIsKinematic(true);
  auto SpinAt = [&](float rpm) {
    // Metres per 0.02 s step: 1200 rpm is 20 turns a second, times a circumference of about 1.885
    // m is 37.7 m/s, or about 0.75 m a step.
    float perStep = rpm / 60 * 2 * kPi * 0.3f * 0.02f;
    for (int step = 0; step < 2; ++step) {
      // The car is never put back, but all the cases together move it only about 13 m, well within
      // the 200 m of ground ahead of it.
      car_->GetTransform().SetPosition(car_->GetTransform().Position() + Vec3(0, 0, perStep));
      runtime_.Step(0.02);
    }
  };
  // The engine speed decides whether to shift and which way; the wheel speed times each ratio
  // decides the gear. Going up from 1200 at the wheel, 1200 x 3 = 3600 is too fast and 1200 x 2 =
  // 2400 fits, so gear 1. Going down from 400, the products 400 and 800 are too slow and 1200
  // fits, so gear 0. If no ratio fits, as with 4000 or 300 at the wheel, the gear stays.
  struct Case {
    float wheelRpm;
    float engineRpm;
    int32_t from;
    int32_t to;
  };
  // Up at 3000 and above, searching from the first gear; down at 1000 and below, from the last.
  for (Case c : {Case{1200, 3600, 0, 1}, Case{2000, 6000, 0, 2}, Case{4000, 4000, 1, 1}, Case{1200, 800, 0, 2},
                 Case{400, 500, 2, 0}, Case{300, 900, 1, 1}, Case{1200, 2000, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.wheelRpm) + " rpm at the wheel, " + std::to_string(c.engineRpm) + " in the engine");
    SpinAt(c.wheelRpm);
    // Checks the setup before the gear: the search multiplies this reading, so a wheel at another
    // speed would make the expected gear meaningless.
    ASSERT_NEAR(wheels_[0]->Rpm(), c.wheelRpm, c.wheelRpm * 0.01f);
    control_->CurrentGear = c.from;
    // Set by hand and not tied to the wheel, which allows pairs such as 800 in the engine with
    // 1200 at the wheel.
    control_->EngineRPM = c.engineRpm;
    control_->ShiftGears();
    EXPECT_EQ(control_->CurrentGear, c.to);
  }
  // With no ratios the gear must stay as it is, even at an engine speed that would shift up and
  // with an index that points at nothing.
  control_->GearRatio.clear();
  control_->CurrentGear = 4;
  control_->EngineRPM = 5000;
  control_->ShiftGears();
  EXPECT_EQ(control_->CurrentGear, 4) << "nothing to choose from";
}

TEST(SeatText, TheServerBuildsTheTextWholeAndClientsParseIt) {
  Runtime runtime({.name = "seats", .randomSeed = 1, .captureLog = true, .echoLog = false});
  RuntimeScope scope(runtime);
  GameObject& root = runtime.CreateGameObject("Van");
  Seat& driver = runtime.CreateGameObject("Driver", &root).AddComponent<Seat>();
  Seat& passenger = runtime.CreateGameObject("Passenger", &root).AddComponent<Seat>();
  // Added after both seats exist below it, since the test fills no seat list itself and expects
  // the vehicle to have found them.
  Vehicle& van = root.AddComponent<Vehicle>();
  ASSERT_EQ(van.Seats.size(), 2u) << "the seats below, in order";
  EXPECT_EQ(van.Seats[0].Get(), &driver);

  // The text is rebuilt from every seat's PassengerID, each followed by a comma, with -1 for an
  // empty seat. Changing a PassengerID does nothing to the text until this is called.
  van.GenSeatsData();
  EXPECT_EQ(van.SeatsData, "-1,-1,");
  driver.PassengerID = 7;
  van.GenSeatsData();
  EXPECT_EQ(van.SeatsData, "7,-1,");
  passenger.PassengerID = 9;
  van.GenSeatsData();
  EXPECT_EQ(van.SeatsData, "7,9,");
  EXPECT_EQ(Vehicle::SeatsText({}), "");

  struct Case {
    const char* text;
    int32_t first;
    int32_t second;
  };
  // The text is cut at its commas and the pieces go to the seats in order. A piece that is no
  // number, is empty or does not fit 32 bits becomes 0, so "8," has an empty second piece and
  // gives 8 and 0. With fewer pieces than seats, as in "8" or "", no seat is touched and both keep
  // their 7. The smallest value is written as a subtraction because 2147483648 alone does not fit
  // an int.
  for (Case c : {Case{"5,-1,", 5, -1}, Case{"-1,12", -1, 12}, Case{"x,3,", 0, 3}, Case{"4,,", 4, 0},
                 Case{"2147483647,-2147483648,", 2147483647, -2147483647 - 1}, Case{"99999999999,1,", 0, 1},
                 Case{"8,", 8, 0}, Case{"8", 7, 7}, Case{"", 7, 7}}) {
    SCOPED_TRACE(c.text);
    // A 7 in both seats tells a seat that was left alone from one that was parsed to 0.
    driver.PassengerID = 7;
    passenger.PassengerID = 7;
    van.OnSeatDataChanged(c.text);
    EXPECT_EQ(van.SeatsData, c.text);
    EXPECT_EQ(driver.PassengerID, c.first);
    EXPECT_EQ(passenger.PassengerID, c.second);
  }
  // The last case left 7 in both seats, so none is open; freeing the second gives its index, 1.
  EXPECT_EQ(van.FindOpenSeatID(), -1);
  passenger.PassengerID = -1;
  EXPECT_EQ(van.FindOpenSeatID(), 1);
}

}  // namespace
}  // namespace morkel::test
