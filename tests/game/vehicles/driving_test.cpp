// driving_test.cpp: driving across machines: who may drive, the server's clamp on a client's input,
// ramming damage and its credit, and the pose every machine agrees on once the car stops.
#include "tests/game/vehicles/vehicle_session.h"

#include "game/vehicles/car_damage.h"
#include "runtime/physics/physics.h"

#include <cmath>

namespace morkel::test {
namespace {

// Keeps the last "DirectDamage" its object received.
class RamProbe : public Component {
  MORKEL_COMPONENT(RamProbe, Component)
 public:
  void DirectDamage(DamagePackage pack) {
    ++hits;
    last = pack;
  }
  int hits = 0;
  DamagePackage last;
};
// Registered under the message name, so the bumper's hit reaches the probe without the sender
// knowing its type.
MORKEL_REGISTER_COMPONENT(RamProbe, Receive("DirectDamage", &RamProbe::DirectDamage));

class DrivingTest : public VehicleSession {
 protected:
  // `client` at the wheel of a buggy at (3, 0, 0); the server's copy of its driver.
  CharacterDriver& AtTheWheel(Runtime& host, Runtime& client, Car& car) {
    CharacterDriver& driver = DriverOf(host, client);
    // Enter takes the first open seat, so the client gets the wheel only if the car is empty. The
    // passenger test relies on this: with the host already seated, the same call puts the client
    // on the second seat.
    Enter(host, driver, car);
    Step(20);
    EXPECT_TRUE(Seated(client, driver));
    return driver;
  }
  // Adding 0.5 rounds to the nearest frame, since a quotient just below a whole number would lose
  // one when cut. The input is given anew each frame, on the client's own copy of the driver,
  // because the car uses it up with every step.
  void DriveFor(Runtime& client, const CharacterDriver& server, Vec2 input, bool brake, double seconds) {
    CharacterDriver* own = CopyOf<CharacterDriver>(client, server);
    for (int frame = 0; frame < static_cast<int>(seconds / kFrame + 0.5); ++frame) {
      On(client, [&] { own->Drive(input, brake); });
      Step();
    }
  }
};

TEST_F(DrivingTest, APassengerOffTheDriversSeatSendsInputAndTheCarStaysPut) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  Car& car = SpawnBuggy(host, Vec3(3, 0, 0));
  // Has to come before AtTheWheel, or the client would get the driver's seat.
  Enter(host, DriverOf(host, host), car);  // the host's player takes the driver's seat
  CharacterDriver& passenger = AtTheWheel(host, client, car);
  ASSERT_FALSE(CopyOf<CharacterDriver>(client, passenger)->DrivingSeat->IsDriver);
  Vec3 start = car.GetTransform().Position();
  DriveFor(client, passenger, Vec2(0, 1), false, 2);
  EXPECT_FALSE(car.incontrol);
  // Leaves 5 cm for the car settling on its springs; two seconds of full throttle would move it
  // much further.
  EXPECT_LT(Magnitude(car.GetTransform().Position() - start), 0.05f);
}

TEST_F(DrivingTest, TheServerClampsADriversInputAndDropsANonFiniteOne) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  Car& car = SpawnBuggy(host, Vec3(3, 0, 0));
  CharacterDriver& driver = AtTheWheel(host, client, car);
  // Each axis is limited by itself: 1000 becomes 1 while 0.5 passes unchanged.
  DriveFor(client, driver, Vec2(1000, 0.5f), false, 0.1);
  EXPECT_EQ(car.inputTemp, Vec2(1, 0.5f));
  EXPECT_TRUE(car.incontrol);
  // One bad axis drops the whole call, so neither the valid -0.25 nor the brake may arrive.
  DriveFor(client, driver, Vec2(NAN, -0.25f), true, 0.1);
  EXPECT_EQ(car.inputTemp, Vec2(1, 0.5f)) << "the car keeps its last input";
  EXPECT_FALSE(car.brakeTemp);
  EXPECT_GT(Logged(host, "CmdDrive"), 0u) << "the refusal is logged";
}

TEST_F(DrivingTest, RammingHurtsBySpeedSaturatingAt255CreditedToTheDriversNetID) {
  Runtime& host = StartHost();
  Car& car = SpawnBuggy(host, Vec3(3, 0, 0));
  CharacterDriver& driver = DriverOf(host, host);
  // A number of its own for the character, so that the credit check below can tell it from the
  // driver object's id.
  On(host, [&] { driver.character->SetNetID(42); });
  Enter(host, driver, car);
  Step(4);
  GameObject* target = nullptr;
  On(host, [&] {
    target = &host.CreateGameObject("Walker");
    target->AddComponent<RamProbe>();
  });
  CapsuleCollider& capsule = target->AddComponent<CapsuleCollider>();
  CarDamage* bumper = car.GetComponentInChildren<CarDamage>();
  ASSERT_NE(bumper, nullptr);
  struct Case {
    float speed;
    int damage;
  };
  // The damage is speed x 10, cut to a whole number and capped at 255: 20 gives 200, while 30
  // would give 300 and stops at 255.
  for (Case c : {Case{0, 0}, Case{20, 200}, Case{30, 255}}) {
    SCOPED_TRACE(c.speed);
    On(host, [&] {
      car.GetComponent<Rigidbody>()->SetVelocity(Vec3(0, 0, c.speed));
      // Called directly, right after the speed is set, so the hit does not depend on the two
      // shapes really meeting.
      bumper->OnTriggerEnter(capsule);
    });
    RamProbe* probe = target->GetComponent<RamProbe>();
    EXPECT_EQ(probe->last.Damage, c.damage);
    EXPECT_EQ(probe->last.ID, 42) << "the driver's character, not its driver object";
    EXPECT_EQ(probe->last.Team, 3);
    // The push is twice the car's velocity and, unlike the damage, is not capped: 30 m/s gives 60.
    EXPECT_EQ(probe->last.Direction, Vec3(0, 0, 2 * c.speed));
  }
  // 25.59 x 10 = 255.9 is cut to 255, and 2.59 x 10 = 25.9 to 25, not rounded to 26. A speed that
  // is not a number must do no harm.
  EXPECT_EQ(CarDamage::RamDamage(25.59f, 10), 255);
  EXPECT_EQ(CarDamage::RamDamage(2.59f, 10), 25) << "truncated";
  EXPECT_EQ(CarDamage::RamDamage(NAN, 10), 0);

  // With the driver out, the same hit still lands but is credited to -1.
  On(host, [&] { driver.OutVehicle(); });
  Step(2);
  On(host, [&] { bumper->OnTriggerEnter(capsule); });
  EXPECT_EQ(target->GetComponent<RamProbe>()->last.ID, -1) << "nobody on the first seat";
}

TEST_F(DrivingTest, AParkedCarFallsAsleepOnItsWheelsAndItsMotorWakesIt) {
  Runtime& host = StartHost();
  Car& car = SpawnBuggy(host, Vec3(3, 0, 0));
  Rigidbody& body = *car.GetComponent<Rigidbody>();
  StepSeconds(4);
  EXPECT_TRUE(body.IsSleeping()) << "a resting car's springs and its drag do not keep it awake";
  Vec3 parked = car.GetTransform().Position();
  // A second more to catch slow creep, which a body that only looks at rest would show.
  StepSeconds(1);
  EXPECT_LT(Magnitude(car.GetTransform().Position() - parked), 1e-4f) << "asleep, it sinks nowhere";

  CharacterDriver& driver = DriverOf(host, host);
  Enter(host, driver, car);
  Step(20);
  // The throttle is held for two seconds; the motor has to wake the body, since nothing else here
  // touches it.
  for (int frame = 0; frame < static_cast<int>(2 / kFrame); ++frame) {
    On(host, [&] { driver.Drive(Vec2(0, 1), false); });
    Step();
  }
  EXPECT_FALSE(body.IsSleeping());
  EXPECT_GT(Magnitude(car.GetTransform().Position() - parked), 1.0f) << "the motor woke it and it drove off";
}

// The parameter is the packet loss, so the same drive runs once for each value listed below.
class PoseAgreement : public DrivingTest, public ::testing::WithParamInterface<double> {};

TEST_P(PoseAgreement, AClientDrivesAndBothMachinesSeeTheCarWithinHalfAMetreOnceItStops) {
  // Set before the session starts, so joining and getting in also happen under the loss.
  network_.SetConditions(0, LinkConditions{.loss = GetParam()});
  network_.SetConditions(1, LinkConditions{.loss = GetParam()});
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  Car& car = SpawnBuggy(host, Vec3(3, 0, 0));
  CharacterDriver& driver = AtTheWheel(host, client, car);
  DriveFor(client, driver, Vec2(0.3f, 1), false, 2.5);
  // Three seconds of braking bring the car to rest; the second after that lets the last pose reach
  // the client.
  DriveFor(client, driver, Vec2(0, 0), true, 3);
  StepSeconds(1);
  Vec3 server = car.GetTransform().Position();
  // Without this, a car that never moved would pass the comparison of the two poses.
  EXPECT_GT(Magnitude(server - Vec3(3, 0, 0)), 4) << "it went somewhere";
  Car* copy = CopyOf<Car>(client, car);
  EXPECT_LT(Magnitude(copy->GetTransform().Position() - server), 0.5f);
  EXPECT_LT(Angle(copy->GetTransform().Rotation(), car.GetTransform().Rotation()), 2);
  EXPECT_TRUE(copy->GetComponent<Rigidbody>()->IsKinematic()) << "a client only follows";
  // Only the server's body is simulated; the client's copy is placed by what it receives.
  EXPECT_FALSE(car.GetComponent<Rigidbody>()->IsKinematic());
}

INSTANTIATE_TEST_SUITE_P(Loss, PoseAgreement, ::testing::Values(0.0, 0.2));

}  // namespace
}  // namespace morkel::test
