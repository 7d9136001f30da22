// seating_test.cpp: entering, leaving and passengers across machines: the seat text, a full vehicle,
// the server's rules for getting in, one F press, death in a seat, a wrecked or destroyed vehicle and a
// passenger who disconnects.
#include "tests/game/vehicles/vehicle_session.h"

#include "game/core/game_manager.h"
#include "game/core/morkel.h"

namespace morkel::test {
namespace {

class SeatingTest : public VehicleSession {};

TEST_F(SeatingTest, EnteringFillsTheSeatsInOrderAndEveryMachineSeatsThePassengers) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  Car& car = SpawnBuggy(host, Vec3(3, 0, 0));
  CharacterDriver& first = DriverOf(host, host);
  CharacterDriver& second = DriverOf(host, client);
  // Read on the client: the empty seats must have reached it before anybody gets in.
  EXPECT_EQ(SeatText(client, car), "-1,-1,");

  Enter(host, first, car);
  // The first entry is given time to settle, so the second finds seat 0 taken on every machine.
  Step(8);
  const std::string one = std::to_string(IdOf(first)) + ",-1,";
  Enter(host, second, car);
  Step(8);
  const std::string two = std::to_string(IdOf(first)) + "," + std::to_string(IdOf(second)) + ",";
  for (Runtime* machine : {&host, &client}) {
    SCOPED_TRACE(machine->Options().name);
    EXPECT_EQ(SeatText(*machine, car), two);
    EXPECT_TRUE(Seated(*machine, first));
    EXPECT_TRUE(Seated(*machine, second));
    // Exactly once each: every machine hears of both entries, the host included, and none hears of
    // one twice.
    EXPECT_EQ(Logged(*machine, "callback : Find open seat = 0"), 1u);
    EXPECT_EQ(Logged(*machine, "callback : Find open seat = 1"), 1u);
    // The log counts seats from 0, so open seat 1 is the one whose SeatID is "S2".
    EXPECT_EQ(CopyOf<CharacterDriver>(*machine, second)->DrivingSeat->SeatID, "S2");
  }
  EXPECT_NE(one, two);
}

TEST_F(SeatingTest, EnteringAFullVehicleLogsSeatMinusOneEverywhereAndMovesNobody) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  // The buggy has two seats, so a third player is needed to find it full.
  Runtime& late = Join(host, "late");
  Car& car = SpawnBuggy(host, Vec3(3, 0, 0));
  Enter(host, DriverOf(host, host), car);
  Enter(host, DriverOf(host, client), car);
  Step(8);
  // Kept to show that the refused entry leaves the seat text exactly as it was.
  const std::string full = SeatText(host, car);
  CharacterDriver& third = DriverOf(host, late);
  Enter(host, third, car);
  Step(8);
  for (Runtime* machine : {&host, &client, &late}) {
    SCOPED_TRACE(machine->Options().name);
    // The refusal is announced on every machine too, with -1 for the seat, and only once.
    EXPECT_EQ(Logged(*machine, "callback : Find open seat = -1"), 1u);
    EXPECT_TRUE(OnFoot(*machine, third));
    EXPECT_EQ(SeatText(*machine, car), full);
  }
}

TEST_F(SeatingTest, TheServerSeatsOnlyALivingCharacterOnFootWithinReachOnce) {
  Runtime& host = StartHost();
  Car& near = SpawnBuggy(host, Vec3(3, 0, 0));
  Car& other = SpawnBuggy(host, Vec3(-3, 0, 0));
  CharacterDriver& driver = DriverOf(host, host);

  // Between two cars, one press reaches both: the first seats it, the second finds it seated.
  Enter(host, driver, near);
  // No step in between, as both cars are reached by the same press. The character must not end up
  // in two seats.
  Enter(host, driver, other);
  Step(4);
  EXPECT_EQ(SeatText(host, near), std::to_string(IdOf(driver)) + ",-1,");
  EXPECT_EQ(SeatText(host, other), "-1,-1,");

  // Leaving, then at once the same press's interaction: it stays out.
  On(host, [&] { driver.OutVehicle(); });
  // Comes right after leaving, so it is refused although the character is alive, on foot and
  // within reach.
  Enter(host, driver, near);
  Step(4);
  EXPECT_TRUE(OnFoot(host, driver));
  EXPECT_EQ(SeatText(host, near), "-1,-1,");
  // Waits out the short time after leaving during which the server refuses a new entry.
  StepSeconds(0.6);
  Enter(host, driver, near);
  Step(4);
  EXPECT_TRUE(Seated(host, driver)) << "later it may get in again";
  On(host, [&] { driver.OutVehicle(); });
  // The same wait again, so that the refusals below can only come from the distance and from the
  // death, not from having just left.
  StepSeconds(0.6);

  // Out of reach: the car's body ends 2.2 m from the origin along x; 10 m away is too far.
  On(host, [&] { driver.GetTransform().SetPosition(Vec3(0, 0, 10)); });
  Enter(host, driver, near);
  Step(4);
  EXPECT_TRUE(OnFoot(host, driver));

  // Dead: nobody gets in.
  On(host, [&] { driver.GetTransform().SetPosition(Vec3(0, 0, 0)); });
  // The character is back at the origin, where it got in before, so the death is the only thing
  // left to refuse it.
  On(host, [&] { driver.character->ApplyDamage(255, Vec3(0, 0, 1), -1, 0); });
  Step(2);
  Enter(host, driver, near);
  Step(4);
  EXPECT_EQ(SeatText(host, near), "-1,-1,");
}

TEST_F(SeatingTest, ASeatedCharacterPressingFOnceIsOnFootOnEveryMachineBesideTheCar) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  Car& car = SpawnBuggy(host, Vec3(3, 0, 0));
  CharacterDriver& server = DriverOf(host, client);
  // The ids are set on the server's character, and the client's GameManager below gets the same
  // user id, so both sides mean the same player.
  On(host, [&] {
    server.character->SetNetID(2);
    server.character->SetUserID("u2");
  });
  On(client, [&] {
    auto& game = client.CreateGameObject("Game").AddComponent<GameManager>();
    game.UserID = "u2";
    // Code that looks for the game manager goes through this slot, so the new component is entered
    // here by hand.
    Morkel::Slots().gameManager = &game;
  });
  Enter(host, server, car);
  Step(10);
  // The press only means leaving if the client already sees itself seated.
  ASSERT_TRUE(Seated(client, server));

  // The F key: leave, and in the same frame interact along the view, which meets the car.
  CharacterDriver* own = CopyOf<CharacterDriver>(client, server);
  On(client, [&] {
    Vec3 eye = own->GetTransform().Position() + Vec3(0, 1, 0);
    // Both calls are made before the next step. If the server took the second as a new entry, the
    // character would be back in the seat it just left.
    own->OutVehicle();
    own->character->Interactive(eye, Normalized(Vec3(0, -1, 1)));  // down at the car's body
  });
  // Long enough for a wrong second entry to reach both machines and show in the checks.
  Step(30);
  for (Runtime* machine : {&host, &client}) {
    SCOPED_TRACE(machine->Options().name);
    EXPECT_TRUE(OnFoot(*machine, server));
    EXPECT_EQ(SeatText(*machine, car), "-1,-1,");
    CharacterDriver* copy = CopyOf<CharacterDriver>(*machine, server);
    // The controller has to be on again once the character is on foot, or it could not walk away.
    EXPECT_TRUE(copy->character->controller->Enabled());
    // The exit point lies 1.4 m left of the driver's seat, clear of the car's body (x from 2.2).
    EXPECT_LT(copy->GetTransform().Position().x, 2.0f);
    EXPECT_NEAR(copy->GetTransform().Position().y, 0, 0.05f) << "on the ground";
  }
  // One press, one exit: a second line would mean that leaving was handled twice.
  EXPECT_EQ(Logged(host, "Get out this car " + std::to_string(IdOf(server))), 1u);
}

TEST_F(SeatingTest, APassengerWhoDiesFreesTheSeatAndStaysHiddenWithItsCapsuleOffUntilItRespawns) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  Car& car = SpawnBuggy(host, Vec3(3, 0, 0));
  CharacterDriver& server = DriverOf(host, client);
  Enter(host, server, car);
  Step(8);
  // The damage is dealt on the host, and the client learns of the death and the freed seat from
  // there.
  On(host, [&] { server.character->ApplyDamage(255, Vec3(0, 0, 1), -1, 0); });
  Step(8);
  for (Runtime* machine : {&host, &client}) {
    SCOPED_TRACE(machine->Options().name);
    CharacterDriver* copy = CopyOf<CharacterDriver>(*machine, server);
    // On foot here means only that the character is out of the seat; unlike one that left alive,
    // it keeps its controller off.
    EXPECT_TRUE(OnFoot(*machine, server));
    EXPECT_FALSE(copy->character->IsAlive);
    EXPECT_FALSE(copy->character->controller->Enabled()) << "no invisible capsule on the road";
    EXPECT_EQ(SeatText(*machine, car), "-1,-1,");
  }
  // The owning client asks for the respawn; the loop below checks that the host and the client
  // both carry it out.
  On(client, [&] { CopyOf<CharacterDriver>(client, server)->character->ReSpawn(-1); });
  Step(8);
  for (Runtime* machine : {&host, &client}) {
    SCOPED_TRACE(machine->Options().name);
    CharacterDriver* copy = CopyOf<CharacterDriver>(*machine, server);
    EXPECT_TRUE(copy->character->IsAlive);
    EXPECT_TRUE(copy->character->controller->Enabled());
    EXPECT_TRUE(OnFoot(*machine, server));
  }
}

TEST_F(SeatingTest, WreckingOrDestroyingAVehicleDropsItsPassengersOnFoot) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  Car& wrecked = SpawnBuggy(host, Vec3(3, 0, 0));
  Car& destroyed = SpawnBuggy(host, Vec3(-3, 0, 0));
  CharacterDriver& hostDriver = DriverOf(host, host);
  CharacterDriver& clientDriver = DriverOf(host, client);
  Enter(host, hostDriver, wrecked);
  Enter(host, clientDriver, destroyed);
  Step(8);
  // Checked on the client, so that both entries are known to have crossed the network before the
  // cars are hit.
  ASSERT_TRUE(Seated(client, hostDriver));
  ASSERT_TRUE(Seated(client, clientDriver));

  // A wreck drops its passengers at once; one that is destroyed goes 5 seconds after its death.
  uint32_t destroyedId = IdOf(destroyed);
  // Set on this car only; the other stays in the world as a wreck, and its seat text can still be
  // read below.
  destroyed.DestroyOnDead = true;
  On(host, [&] {
    wrecked.ApplyDamage(255, Vec3(0, 0, 1), -1, 0);
    destroyed.ApplyDamage(255, Vec3(0, 0, 1), -1, 0);
  });
  Step(8);
  EXPECT_TRUE(OnFoot(client, clientDriver)) << "dropped at the death already";
  // Half a second more than the 5 seconds, which leaves time for the removal to reach the client.
  StepSeconds(5.5);
  EXPECT_EQ(Net(host).FindObject(destroyedId), nullptr);
  EXPECT_EQ(Net(client).FindObject(destroyedId), nullptr);
  for (Runtime* machine : {&host, &client}) {
    SCOPED_TRACE(machine->Options().name);
    for (CharacterDriver* driver : {&hostDriver, &clientDriver}) {
      CharacterDriver* copy = CopyOf<CharacterDriver>(*machine, *driver);
      // A passenger still below the car in the tree would have been destroyed with it.
      ASSERT_NE(copy, nullptr) << "the passenger stays in the world";
      EXPECT_TRUE(OnFoot(*machine, *driver));
      // Hiding or switching off the vehicle must not carry over to those who sat in it.
      EXPECT_TRUE(copy->GetGameObject().ActiveInHierarchy());
      EXPECT_TRUE(copy->character->controller->Enabled());
    }
    EXPECT_EQ(SeatText(*machine, wrecked), "-1,-1,");
  }

  // Destroyed straight away, without a death: the passenger still leaves the tree first.
  Car& removed = SpawnBuggy(host, clientDriver.GetTransform().Position() + Vec3(2.5f, 0, 0));
  // This car was spawned 2.5 m from wherever the last one dropped the driver, so it is within
  // reach. Over five seconds have passed, so the wait after leaving is over too.
  Enter(host, clientDriver, removed);
  Step(8);
  ASSERT_TRUE(Seated(client, clientDriver));
  // Read before the Destroy below, after which the car must not be used any more.
  uint32_t removedId = IdOf(removed);
  // No damage comes first, so the passenger cannot have been dropped by a death; the removal
  // itself has to let it out.
  On(host, [&] { Net(host).Destroy(removed.GetGameObject()); });
  Step(8);
  for (Runtime* machine : {&host, &client}) {
    SCOPED_TRACE(machine->Options().name);
    EXPECT_EQ(Net(*machine).FindObject(removedId), nullptr);
    CharacterDriver* copy = CopyOf<CharacterDriver>(*machine, clientDriver);
    ASSERT_NE(copy, nullptr) << "the passenger stays in the world";
    EXPECT_TRUE(OnFoot(*machine, clientDriver));
    EXPECT_TRUE(copy->character->controller->Enabled());
  }
}

TEST_F(SeatingTest, TheServerFreesTheSeatOfAPassengerWhoDisconnected) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  // A third machine, to show that the freed seat is also passed on to a client that neither left
  // nor runs the server.
  Runtime& watcher = Join(host, "watcher");
  Car& car = SpawnBuggy(host, Vec3(3, 0, 0));
  Enter(host, DriverOf(host, client), car);
  Step(8);
  // Without this, a watcher that never saw the seat taken would pass the last check.
  ASSERT_NE(SeatText(watcher, car), "-1,-1,");
  // The client goes without leaving the car first, so the host has to notice and free the seat by
  // itself.
  On(client, [&] { Net(client).StopClient(); });
  Step(12);
  EXPECT_EQ(SeatText(host, car), "-1,-1,");
  EXPECT_EQ(SeatText(watcher, car), "-1,-1,");
}

}  // namespace
}  // namespace morkel::test
