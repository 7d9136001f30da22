// wheel_collider_test.cpp: wheels on a small car body: resting on the springs, the motor, the brake,
// steering and its sideways slip, and the wheels of a kinematic body.
#include "tests/runtime/physics/physics_fixture.h"

#include "runtime/physics/wheel_collider.h"

#include <array>

namespace morkel::test {
namespace {

// A 1000 kg box on four wheels (radius 0.35, travel 0.3, spring 20000, damper 3000) above a floor.
class WheelTest : public PhysicsTest {
 public:
  // Builds the car in the air: the wheel centres start at 1.2 - 0.3 = 0.9, and spring travel plus
  // radius reach 0.65 down, so the tyres hang 0.25 above the floor. Tests that need contact call
  // Settle first. The wide floor keeps a driving car from running off its edge.
  WheelTest() {
    Floor().SetSize({400, 1, 400});
    car = &Object("Car", {0, 1.2f, 0});
    car->AddComponent<BoxCollider>().SetSize({1.8f, 0.5f, 4});
    body = &car->AddComponent<Rigidbody>();
    body->SetMass(1000);
    body->SetCenterOfMass({0, -0.2f, 0});
    // The order is front left, front right, rear left, rear right; Front and Rear index into it
    // with side 0 for left and 1 for right.
    const std::array<Vec3, 4> places{Vec3(-0.8f, -0.3f, 1.3f), Vec3(0.8f, -0.3f, 1.3f), Vec3(-0.8f, -0.3f, -1.3f),
                                     Vec3(0.8f, -0.3f, -1.3f)};
    for (size_t i = 0; i < places.size(); ++i) {
      // Wheels are children of the car, placed in world space, so they move along with its body.
      GameObject& wheel = Object("Wheel" + std::to_string(i), Vec3(0, 1.2f, 0) + places[i], Identity(), car);
      wheels[i] = &wheel.AddComponent<WheelCollider>();
      wheels[i]->SetRadius(0.35f);
      wheels[i]->SetSuspensionDistance(0.3f);
    }
  }
  WheelCollider& Front(int side) { return *wheels[side]; }
  WheelCollider& Rear(int side) { return *wheels[2 + side]; }
  // Signed speed along the car's own forward axis, so reversing reads as negative even after the
  // car has turned.
  float ForwardSpeed() const { return Dot(body->Velocity(), car->GetTransform().Forward()); }
  // At 0.02 s a step this is 3 seconds, enough for the drop onto the springs to die out.
  void Settle() { Steps(150); }

  GameObject* car = nullptr;
  Rigidbody* body = nullptr;
  std::array<WheelCollider*, 4> wheels{};
};

TEST_F(WheelTest, ACarAtRestSettlesOnItsSpringsAndStays) {
  WheelHit hit;
  EXPECT_FALSE(wheels[0]->GetGroundHit(hit)) << "no contact before the first step";
  Settle();
  // Each spring carries a quarter of the weight: 1000 x 9.81 / 4 / 20000 = 0.1226 m of compression, so
  // the wheels' centres stand 0.35 + 0.3 - 0.1226 above the floor and the body 0.3 above them.
  for (WheelCollider* wheel : wheels) {
    SCOPED_TRACE(wheel->Name());
    ASSERT_TRUE(wheel->GetGroundHit(hit));
    EXPECT_NEAR(hit.force, 2452.5f, 60);
    EXPECT_NEAR(hit.point.y, 0, 0.01f);
    EXPECT_FLOAT_EQ(hit.sidewaysSlip, 0);
    EXPECT_NEAR(wheel->Rpm(), 0, 1);
    // WheelPosition is where the sprung wheel actually is, one radius above the floor, and not its
    // mounting point, which rests near 0.527.
    EXPECT_NEAR(wheel->WheelPosition().y, 0.35f, 0.01f);
  }
  EXPECT_NEAR(car->GetTransform().Position().y, 0.8274f, 0.01f);
  EXPECT_LT(Magnitude(body->Velocity()), 0.02f);
  Vec3 rest = car->GetTransform().Position();
  Steps(100);
  ExpectNear(car->GetTransform().Position(), rest, 0.01f, "a car on level ground does not creep");
}

TEST_F(WheelTest, MotorTorqueAcceleratesTheCarAndSpinsItsWheels) {
  Settle();
  Rear(0).SetMotorTorque(400);
  Rear(1).SetMotorTorque(400);
  Steps(100);
  // 2 x 400 / 0.35 N on 1000 kg, less rolling resistance: about 2.1 m/s^2 for two seconds.
  EXPECT_GT(ForwardSpeed(), 3.5f);
  EXPECT_LT(ForwardSpeed(), 4.8f);
  EXPECT_GT(car->GetTransform().Position().z, 3);
  EXPECT_NEAR(car->GetTransform().Position().x, 0, 0.05f) << "straight ahead";
  // Revolutions per minute of a wheel rolling without slip: at 4 m/s, 4 / 2.199 x 60 is about 109.
  // The undriven front wheels must match it too.
  float rolling = ForwardSpeed() / (2 * kPi * 0.35f) * 60;
  for (WheelCollider* wheel : wheels) EXPECT_NEAR(wheel->Rpm(), rolling, rolling * 0.05f) << wheel->Name();

  Rear(0).SetMotorTorque(-400);
  Rear(1).SetMotorTorque(-400);
  // Three seconds at roughly the same 2 m/s^2 first use up the forward speed of about 4 m/s and
  // then leave the car going backwards.
  Steps(150);
  EXPECT_LT(ForwardSpeed(), -1) << "a negative torque reverses";
}

TEST_F(WheelTest, TheBrakeStopsARollingCarWhereFreeWheelsKeepRolling) {
  Settle();
  // Set on the body directly, so the wheels have to be brought up to speed by the ground.
  body->SetVelocity({0, 0, 10});
  Steps(50);
  EXPECT_GT(ForwardSpeed(), 9) << "free wheels lose little";
  for (WheelCollider* wheel : wheels) wheel->SetBrakeTorque(1000);
  Steps(150);
  EXPECT_LT(std::abs(ForwardSpeed()), 0.05f);
  float stopped = car->GetTransform().Position().z;
  Steps(50);
  // A brake that kept pushing after the stop would drive the car backwards, so the position is
  // compared as well as the speed.
  EXPECT_NEAR(car->GetTransform().Position().z, stopped, 0.02f) << "the brake holds without reversing";
}

TEST_F(WheelTest, SteeringTurnsTheCarAndTheSteeredWheelsSlipSideways) {
  Settle();
  body->SetVelocity({0, 0, 10});
  Steps(5);
  WheelHit hit;
  ASSERT_TRUE(Front(0).GetGroundHit(hit));
  EXPECT_NEAR(hit.sidewaysSlip, 0, 0.5f) << "rolling straight";

  Front(0).SetSteerAngle(20);
  Front(1).SetSteerAngle(20);
  // Only a few steps, so the slip is read before the car has had time to turn into its new
  // direction.
  Steps(3);
  ASSERT_TRUE(Front(0).GetGroundHit(hit));
  // Turned right of the way they roll, the front tyres slide to their left.
  EXPECT_LT(hit.sidewaysSlip, -5);
  Steps(50);
  EXPECT_GT(car->GetTransform().Position().x, 0.5f) << "a positive angle turns right";
  EXPECT_GT(EulerAngles(car->GetTransform().Rotation()).y, 10);
  // With the lower bound this accepts a right turn only; a slight left turn given as an angle near
  // 350 would pass the lower bound alone.
  EXPECT_LT(EulerAngles(car->GetTransform().Rotation()).y, 180);
}

TEST_F(WheelTest, AWheelInTheAirHasNoContactAndSpinsWithItsMotor) {
  Settle();
  car->GetTransform().SetPosition({0, 5, 0});
  // One step at the new height lets the wheels lose their contact before the motor starts.
  Steps(1);
  Rear(0).SetMotorTorque(100);
  Steps(3);
  WheelHit hit;
  EXPECT_FALSE(Rear(0).GetGroundHit(hit));
  EXPECT_FALSE(Rear(0).IsGrounded());
  // Taken as a solid disc, the wheel has an inertia of 0.5 x 20 x 0.35^2 = 1.225, so 100 N m over
  // 0.06 s gives about 4.9 rad/s, or 47 rpm.
  EXPECT_GT(Rear(0).Rpm(), 30) << "100 N m on a 20 kg wheel for three steps";
  EXPECT_NEAR(Rear(0).WheelPosition().y, Rear(0).WorldCenter().y - 0.3f, 1e-4f) << "fully extended";
}

TEST_F(WheelTest, WheelsOfAKinematicBodyFollowTheirGroundWithoutPushing) {
  Settle();
  body->SetIsKinematic(true);
  Vec3 start = car->GetTransform().Position();
  for (int step = 1; step <= 20; ++step) {
    // Each position is worked out from the start and the step number, so rounding does not add up
    // over the moves.
    car->GetTransform().SetPosition(start + Vec3(0, 0, 0.1f * static_cast<float>(step)));
    Steps(1);
  }
  // Moved 0.1 m a step: 5 m/s.
  EXPECT_NEAR(Front(0).Rpm(), 5 / (2 * kPi * 0.35f) * 60, 2);
  EXPECT_NEAR(car->GetTransform().Position().y, start.y, 1e-4f) << "the springs push nothing";
  EXPECT_TRUE(Front(0).IsGrounded());
}

TEST_F(WheelTest, BadValuesAreRefusedAndLeaveTheWheelAsItWas) {
  WheelCollider& wheel = Front(0);
  wheel.SetRadius(0);
  wheel.SetRadius(NAN);
  wheel.SetSuspensionDistance(-1);
  wheel.SetBrakeTorque(-5);
  wheel.SetMotorTorque(INFINITY);
  wheel.SetSteerAngle(NAN);
  EXPECT_FLOAT_EQ(wheel.Radius(), 0.35f);
  EXPECT_FLOAT_EQ(wheel.SuspensionDistance(), 0.3f);
  EXPECT_FLOAT_EQ(wheel.BrakeTorque(), 0);
  EXPECT_FLOAT_EQ(wheel.MotorTorque(), 0);
  EXPECT_FLOAT_EQ(wheel.SteerAngle(), 0);
  // One line per refused call, NaN and infinity included. The count matches the wheel's name, so
  // other wheels' messages would not be included.
  EXPECT_EQ(runtime_.GetLog().Count("WheelCollider on 'Wheel0': refused"), 6u);
}

}  // namespace
}  // namespace morkel::test
