// contacts_test.cpp: trigger and collision callbacks: their order, who receives them, their data, and
// what happens when a side is disabled or destroyed.
#include "tests/runtime/physics/physics_fixture.h"

#include <algorithm>
#include <stdexcept>

namespace morkel::test {
namespace {

// Throws only on enter; stay and exit are not overridden, so a pair with this component on one
// side raises one exception and then carries on with ordinary stays.
class Throwing : public Component {
  MORKEL_COMPONENT(Throwing, Component)
 public:
  void OnTriggerEnter(Collider&) override { throw std::runtime_error("boom"); }
};
MORKEL_REGISTER_COMPONENT(Throwing);

// Each object given to Journal writes into the one journal_ vector of the fixture, so a comparison
// of whole vectors checks the order of calls across objects, not just within one. Objects without
// a journal take part in contacts but leave no lines.
class Contacts : public PhysicsTest {
 protected:
  // A kinematic ball that moves along x by `stride` each step.
  SphereCollider& MovingBall(Vec3 start) {
    SphereCollider& ball = Sphere("Ball", start, 0.5f);
    // Kinematic, so gravity and contacts leave the ball where Advance puts it.
    ball.GetGameObject().AddComponent<Rigidbody>().SetIsKinematic(true);
    Journal(ball.GetGameObject());
    return ball;
  }
  // Runs one fixed step after each move, so every intermediate position is tested for overlap and
  // the number of stays can be counted from the stops.
  void Advance(Collider& collider, float stride, int steps) {
    for (int i = 0; i < steps; ++i) {
      collider.GetTransform().SetPosition(collider.GetTransform().Position() + Vec3(stride, 0, 0));
      Steps(1);
    }
  }
};

TEST_F(Contacts, ATriggerSeesEnterStayEveryStepAndExitOnBothSides) {
  BoxCollider& zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
  zone.SetIsTrigger(true);
  Journal(zone.GetGameObject());
  SphereCollider& ball = MovingBall({-3, 0, 0});
  Steps(1);
  EXPECT_TRUE(TakeJournal().empty());

  // The stops are -2 and -1. At -2 the ball reaches only to -1.5, short of the zone's face at -1,
  // so just the second step gives an enter, and no stay yet.
  Advance(ball, 1, 2);  // centre at -1: overlapping
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"Zone.TriggerEnter(Ball)", "Ball.TriggerEnter(Zone)"}));
  // Stops at 0 and 1, both overlapping: one pair of stays for each. The zone's side comes first in
  // every pair.
  Advance(ball, 1, 2);
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"Zone.TriggerStay(Ball)", "Ball.TriggerStay(Zone)",
                                                     "Zone.TriggerStay(Ball)", "Ball.TriggerStay(Zone)"}));
  // The first stop, 2, already clears the zone: the ball's near side is at 1.5 and the zone's face
  // at 1. Only the last two lines are compared, so stays before the exit would be accepted.
  Advance(ball, 1, 3);  // centre at 3: clear
  std::vector<std::string> lines = TakeJournal();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{"Zone.TriggerExit(Ball)", "Ball.TriggerExit(Zone)"}));
  Steps(3);
  EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(Contacts, TriggersSeeStaticCollidersAndOtherTriggers) {
  Box("Wall", {0, 0, 0}, {1, 1, 1});
  BoxCollider& other = Box("OtherZone", {0, 5, 0}, {1, 1, 1});
  other.SetIsTrigger(true);
  BoxCollider& zone = Box("Zone", {5, 0, 0}, {1, 1, 1});
  zone.SetIsTrigger(true);
  // Only the zone keeps a journal, so the lines show its side alone. None of the three objects has
  // a Rigidbody.
  Journal(zone.GetGameObject());
  Steps(1);
  zone.GetTransform().SetPosition({0.5f, 0, 0});  // a trigger moved by its transform onto a wall
  Steps(1);
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"Zone.TriggerEnter(Wall)"}));
  // One move leaves the wall and enters the other zone: at y = 5.5 the box spans 5 to 6, and
  // OtherZone spans 4.5 to 5.5.
  zone.GetTransform().SetPosition({0, 5.5f, 0});
  Steps(1);
  // Enter and stay come before the exits of the same step.
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"Zone.TriggerEnter(OtherZone)", "Zone.TriggerExit(Wall)"}));
}

TEST_F(Contacts, ADisabledColliderEndsItsPairsAndADestroyedOneGetsNothingMore) {
  BoxCollider& zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
  zone.SetIsTrigger(true);
  Journal(zone.GetGameObject());
  SphereCollider& ball = MovingBall({0, 0, 0});
  Steps(1);
  TakeJournal();

  // Only the collider is disabled; the ball's object stays active and so still hears its own exit,
  // unlike in the SetActive case below.
  ball.SetEnabled(false);
  Steps(1);
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"Zone.TriggerExit(Ball)", "Ball.TriggerExit(Zone)"}));
  ball.SetEnabled(true);
  Steps(1);
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"Zone.TriggerEnter(Ball)", "Ball.TriggerEnter(Zone)"}));

  // Deactivating the ball's object: the exit reaches the zone only (the ball's object is inactive).
  ball.GetGameObject().SetActive(false);
  Steps(1);
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"Zone.TriggerExit(Ball)"}));
  ball.GetGameObject().SetActive(true);
  Steps(1);
  // Drops the enter lines of the reactivation, so that the frame below starts with an established
  // pair and yields stays only.
  TakeJournal();

  // Destroyed during a frame: still called until the end of that frame, then never again, and no exit.
  runtime_.Destroy(&ball.GetGameObject());
  runtime_.Step(0.04);  // two fixed steps in the frame
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"Zone.TriggerStay(Ball)", "Ball.TriggerStay(Zone)",
                                                     "Zone.TriggerStay(Ball)", "Ball.TriggerStay(Zone)"}));
  Steps(3);
  EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(Contacts, ACollisionReportsEnterWithContactsStayAndExit) {
  BoxCollider& floor = Floor();
  Journal(floor.GetGameObject());
  SphereCollider& ball = Sphere("Ball", {0, 1, 0}, 0.5f);
  Rigidbody& body = ball.GetGameObject().AddComponent<Rigidbody>();
  ContactJournal& journal = Journal(ball.GetGameObject());
  Steps(20);
  std::vector<std::string> lines = TakeJournal();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Floor.CollisionEnter(Ball)");
  EXPECT_EQ(lines[1], "Ball.CollisionEnter(Floor)");
  // Everything after the first two lines must be a stay, so a bounce that broke the contact would
  // fail here through its exit line.
  for (size_t i = 2; i < lines.size(); ++i) EXPECT_NE(lines[i].find("CollisionStay"), std::string::npos) << lines[i];

  // The journal stores a Collision on enter only, and TakeJournal does not clear that list, so one
  // entry means one enter.
  ASSERT_EQ(journal.collisions.size(), 1u);
  const Collision& hit = journal.collisions[0];
  EXPECT_EQ(hit.collider.Get(), &floor);
  EXPECT_FALSE(hit.rigidbody);
  EXPECT_EQ(hit.gameObject.Get(), &floor.GetGameObject());
  ASSERT_GE(hit.ContactCount(), 1u);
  ExpectNear(hit.GetContact(0).point, {0, 0, 0}, 0.02f);
  ExpectNear(hit.GetContact(0).normal, {0, 1, 0}, 1e-3f);  // from the floor towards the ball
  EXPECT_GT(hit.relativeVelocity.y, 2.0f);                 // the floor rushes up at the falling ball
  EXPECT_GT(hit.impulse.y, 0.0f);

  // The same contact from the floor's side: the normal is reversed, and the rigidbody is now the
  // ball's, where the ball saw none.
  ContactJournal& floorJournal = *floor.GetGameObject().GetComponent<ContactJournal>();
  ASSERT_EQ(floorJournal.collisions.size(), 1u);
  EXPECT_EQ(floorJournal.collisions[0].rigidbody.Get(), &body);
  ExpectNear(floorJournal.collisions[0].GetContact(0).normal, {0, -1, 0}, 1e-3f);

  body.SetVelocity({0, 5, 0});
  Steps(3);
  lines = TakeJournal();
  // Searched for rather than compared whole, since stays may precede the exits in these three
  // steps.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Ball.CollisionExit(Floor)"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Floor.CollisionExit(Ball)"), lines.end());
}

TEST_F(Contacts, ABodysChildColliderReportsToItsOwnObjectAndToTheBodysObject) {
  Floor();
  GameObject& crate = Object("Crate", {0, 1, 0});
  crate.AddComponent<Rigidbody>();
  Journal(crate);
  // The crate has no collider of its own, so its line can come only from the foot, whose box ends
  // at y = 0.5 and falls onto the floor.
  GameObject& foot = Object("Foot", {0, 0.75f, 0}, Identity(), &crate);
  foot.AddComponent<BoxCollider>().SetSize({0.5f, 0.5f, 0.5f});
  Journal(foot);
  Steps(30);
  std::vector<std::string> lines = TakeJournal();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Foot.CollisionEnter(Floor)");
  EXPECT_EQ(lines[1], "Crate.CollisionEnter(Floor)");
}

TEST_F(Contacts, ATriggerRidingASleepingBodyKeepsItsOverlapsAndStillSeesWhatComes) {
  Floor();
  GameObject& crate = Object("Crate", {0, 0.5f, 0});
  crate.AddComponent<Rigidbody>();
  crate.AddComponent<BoxCollider>().SetSize({1, 1, 1});
  GameObject& sensor = Object("Sensor", {0, 0.5f, 0}, Identity(), &crate);
  BoxCollider& zone = sensor.AddComponent<BoxCollider>();
  // Larger than the crate by 0.1 on each side, so the sensor reaches below the floor's top at y =
  // 0 and overlaps it while the crate rests.
  zone.SetSize({1.2f, 1.2f, 1.2f});
  zone.SetIsTrigger(true);
  Journal(sensor);
  Steps(200);  // settled and asleep
  ASSERT_TRUE(crate.GetComponent<Rigidbody>()->IsSleeping());
  TakeJournal();
  Steps(5);
  // Stays are allowed but not required; what must not happen is an exit caused by the body being
  // asleep.
  for (const std::string& line : TakeJournal()) EXPECT_EQ(line.find("TriggerExit"), std::string::npos) << line;

  SphereCollider& ball = MovingBall({-3, 0.5f, 0});
  // The sensor's face is at x = -0.6, so the ball first overlaps it at the fourth stop, -1, where
  // it reaches to -0.5.
  Advance(ball, 0.5f, 5);  // centre at -0.5: inside the sensor
  std::vector<std::string> lines = TakeJournal();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Sensor.TriggerEnter(Ball)"), lines.end());
}

TEST_F(Contacts, AnExceptionInACallbackIsLoggedAndTheWorldGoesOn) {
  BoxCollider& zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
  zone.SetIsTrigger(true);
  // Added before the journal on the same object, so the lines below also show that the throw keeps
  // neither the zone's other component nor the ball from being called.
  zone.GetGameObject().AddComponent<Throwing>();
  Journal(zone.GetGameObject());
  MovingBall({0, 0, 0});
  // The first step gives the enters and the exception, the second the stays, which shows that the
  // pair survived it.
  Steps(2);
  EXPECT_TRUE(runtime_.GetLog().Contains("Exception in Throwing.OnTriggerEnter on 'Zone': boom"));
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"Zone.TriggerEnter(Ball)", "Ball.TriggerEnter(Zone)",
                                                     "Zone.TriggerStay(Ball)", "Ball.TriggerStay(Zone)"}));
}

}  // namespace
}  // namespace morkel::test
