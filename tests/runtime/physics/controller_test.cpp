// controller_test.cpp: the capsule character controller: ground, walls, steps, slopes, ceilings, fast
// moves, size changes, its own hit boxes, being seen by rays and triggers, and a standing move answered
// again only while nothing around it changed.
#include "tests/runtime/physics/physics_fixture.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace morkel::test {
namespace {

// With the default capsule (height 2, radius 0.5, skin 0.08) and the centre at the object, the object
// stands this high above the ground it rests on: half the height, the skin, and the sweep's 1 mm gap.
constexpr float kStandHeight = 1 + 0.08f + 0.001f;

class Controller : public PhysicsTest {
 protected:
  void SetUp() override {
    Floor();
    player_ = &Object("Player", {0, kStandHeight + 0.1f, 0}).AddComponent<CharacterController>();
    journal_ = &Journal(player_->GetGameObject());
    Steps(1);
  }
  Vec3 Position() const { return player_->GetTransform().Position(); }
  // Walks `frames` moves of `stride` along x with a little gravity each.
  CollisionFlags Walk(int frames, float stride = 0.1f) {
    CollisionFlags all = CollisionFlags::None;
    for (int i = 0; i < frames; ++i) all |= player_->Move({stride, -0.1f, 0});
    return all;
  }
  // A box whose top face is a ramp rising towards +x at `degrees`, its foot at (foot, 0, 0).
  void Ramp(float degrees, float foot) {
    float radians = degrees * kDeg2Rad;
    Vec3 along{std::cos(radians), std::sin(radians), 0};
    Vec3 normal{-std::sin(radians), std::cos(radians), 0};
    Box("Ramp", Vec3(foot, 0, 0) + along * 5.0f - normal * 0.5f, {10, 1, 6}, Euler(0, 0, degrees));
  }

  CharacterController* player_ = nullptr;
  ContactJournal* journal_ = nullptr;
};

TEST_F(Controller, WalksOnTheGroundAndReportsIt) {
  EXPECT_EQ(player_->Move({0, -0.5f, 0}), CollisionFlags::Below);
  EXPECT_TRUE(player_->IsGrounded());
  EXPECT_NEAR(Position().y, kStandHeight, 0.003f);
  ASSERT_FALSE(journal_->hits.empty());
  const ControllerColliderHit& ground = journal_->hits.back();
  EXPECT_EQ(ground.collider->Name(), "Floor");
  ExpectNear(ground.normal, {0, 1, 0}, 1e-3f);
  ExpectNear(ground.moveDirection, {0, -1, 0}, 1e-5f);
  EXPECT_NEAR(ground.point.y, 0, 1e-3f);
  EXPECT_EQ(ground.controller.Get(), player_);

  EXPECT_EQ(Walk(10), CollisionFlags::Below);
  ExpectNear(Position(), {1, kStandHeight, 0}, 0.003f);
  ExpectNear(player_->Velocity(), {0.1f / 0.02f, 0, 0}, 0.2f);

  EXPECT_EQ(player_->Move({0, 0.5f, 0}), CollisionFlags::None);  // a jump leaves the ground
  EXPECT_FALSE(player_->IsGrounded());
  EXPECT_EQ(player_->GetCollisionFlags(), CollisionFlags::None);
}

TEST_F(Controller, SlidesAlongAWallKeepingTheMotionAlongIt) {
  Box("Wall", {2.5f, 1, 0}, {1, 4, 20});
  player_->Move({0, -0.5f, 0});
  CollisionFlags flags = player_->Move({3, -0.01f, 3});
  EXPECT_TRUE(HasFlag(flags, CollisionFlags::Sides));
  EXPECT_TRUE(HasFlag(flags, CollisionFlags::Below));
  EXPECT_NEAR(Position().x, 2 - 0.5f - 0.08f, 0.005f);
  EXPECT_NEAR(Position().z, 3, 0.005f);
  EXPECT_NEAR(Position().y, kStandHeight, 0.005f);
  bool touchedWall = std::any_of(journal_->hits.begin(), journal_->hits.end(), [](const ControllerColliderHit& hit) {
    return hit.collider->Name() == "Wall" && std::abs(hit.normal.x + 1) < 1e-3f && hit.moveDirection.y == 0;
  });
  EXPECT_TRUE(touchedWall);
}

TEST_F(Controller, ClimbsAStepWithinTheStepOffsetButNotATallerOne) {
  struct Case {
    float height;
    bool climbs;
  };
  for (Case c : {Case{0.25f, true}, Case{0.5f, false}}) {
    SCOPED_TRACE(c.height);
    BoxCollider& step = Box("Step", {3, c.height / 2, 0}, {4, c.height, 6});
    player_->GetTransform().SetPosition({0, kStandHeight, 0});
    Walk(30);
    if (c.climbs) {
      EXPECT_NEAR(Position().x, 3, 0.01f);
      EXPECT_NEAR(Position().y, kStandHeight + c.height, 0.005f);
    } else {
      // Stopped by the step's edge, 0.5 up: the bottom of the swept capsule is centred 0.581 up.
      EXPECT_NEAR(Position().x, 1 - std::sqrt(0.58f * 0.58f - 0.081f * 0.081f), 0.01f);
      EXPECT_NEAR(Position().y, kStandHeight, 0.005f);
      EXPECT_TRUE(HasFlag(player_->Move({0.1f, -0.1f, 0}), CollisionFlags::Sides));
    }
    EXPECT_TRUE(player_->IsGrounded());
    runtime_.Destroy(&step.GetGameObject());
    Steps(1);
  }
}

TEST_F(Controller, WalksUpAGentleRampButASteepSlopeStopsItLikeAWall) {
  Ramp(30, 2);
  player_->GetTransform().SetPosition({0, kStandHeight, 0});
  Walk(40);  // four metres of walking, all of it made along the ramp
  EXPECT_NEAR(Position().x, 4, 1e-3f);
  // On the ramp, the capsule stands skinWidth off the slope along its normal.
  float surface = (Position().x - 2) * std::tan(30 * kDeg2Rad);
  EXPECT_NEAR(Position().y, surface + 0.581f / std::cos(30 * kDeg2Rad) + 0.5f, 0.005f);
  EXPECT_TRUE(player_->IsGrounded());

  runtime_.Destroy(runtime_.FindGameObject("Ramp"));
  Steps(1);
  Ramp(60, 2);
  player_->GetTransform().SetPosition({0, kStandHeight, 0});
  Walk(40);
  EXPECT_LT(Position().x, 2.0f);
  EXPECT_LT(Position().y, kStandHeight + 0.2f);
}

TEST_F(Controller, NeverPassesAThinWallHoweverFastItMoves) {
  Box("Wall", {1, 1, 0}, {0.1f, 4, 4});
  auto& quad = Object("MeshWall", {-1, 1, 0}).AddComponent<MeshCollider>();
  quad.SetMesh({{0, -2, -2}, {0, 2, -2}, {0, 2, 2}, {0, -2, 2}}, {0, 1, 2, 0, 2, 3});
  for (float distance : {2.0f, 100.0f}) {
    SCOPED_TRACE(distance);
    player_->GetTransform().SetPosition({0, kStandHeight, 0});
    EXPECT_TRUE(HasFlag(player_->Move({distance, 0, 0}), CollisionFlags::Sides));
    EXPECT_NEAR(Position().x, 1 - 0.05f - 0.58f, 0.005f);
    player_->GetTransform().SetPosition({0, kStandHeight, 0});
    EXPECT_TRUE(HasFlag(player_->Move({-distance, 0, 0}), CollisionFlags::Sides));
    EXPECT_NEAR(Position().x, -1 + 0.58f, 0.005f);
  }
}

TEST_F(Controller, HitsACeilingAbove) {
  Box("Ceiling", {0, 3, 0}, {10, 1, 10});
  player_->Move({0, -0.5f, 0});
  CollisionFlags flags = player_->Move({0, 1, 0});
  EXPECT_EQ(flags, CollisionFlags::Above);
  EXPECT_NEAR(Position().y, 2.5f - 0.08f - 1, 0.005f);
  ExpectNear(journal_->hits.back().normal, {0, -1, 0}, 1e-3f);
  ExpectNear(journal_->hits.back().moveDirection, {0, 1, 0}, 1e-5f);
}

TEST_F(Controller, CrouchesAndStandsUpAtOnce) {
  Box("Beam", {3, 1.9f, 0}, {1, 1, 10});  // its underside at 1.4
  player_->GetTransform().SetPosition({0, kStandHeight, 0});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, kStandHeight + 1, 1e-3f);

  Walk(30);
  EXPECT_LT(Position().x, 3 - 0.5f);  // standing, the beam stops the capsule
  player_->SetHeight(1);
  player_->SetCenter({0, -0.5f, 0});
  ASSERT_TRUE(Physics::Raycast({Position().x, 10, 0}, {0, -1, 0}, hit, 20));
  EXPECT_NEAR(hit.point.y, kStandHeight, 1e-3f);
  Walk(30);
  EXPECT_GT(Position().x, 4);  // crouched, it passes under
  EXPECT_NEAR(Position().y, kStandHeight, 0.005f);

  player_->SetHeight(2);
  player_->SetCenter({0, 0, 0});
  ASSERT_TRUE(Physics::Raycast({Position().x, 10, 0}, {0, -1, 0}, hit, 20));
  EXPECT_NEAR(hit.point.y, kStandHeight + 1, 1e-3f);
}

TEST_F(Controller, IgnoresItsOwnHitBoxesWhichRaysStillHit) {
  // A chest inside the capsule and an arm reaching out of it, ahead in the direction of the move.
  GameObject& chest = Object("Chest", Position(), Identity(), &player_->GetGameObject());
  chest.AddComponent<BoxCollider>().SetSize({0.8f, 0.8f, 0.8f});
  GameObject& arm = Object("Arm", Position() + Vec3(0.8f, 0.3f, 0), Identity(), &chest);
  arm.AddComponent<SphereCollider>().SetRadius(0.3f);
  player_->Move({0, -0.5f, 0});
  journal_->hits.clear();
  float startY = Position().y;
  EXPECT_EQ(player_->Move({1, 0, 0}), CollisionFlags::Below);
  EXPECT_NEAR(Position().x, 1, 1e-3f);
  EXPECT_NEAR(Position().y, startY, 1e-3f);
  for (const ControllerColliderHit& hit : journal_->hits) EXPECT_EQ(hit.collider->Name(), "Floor");

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({1.9f, Position().y + 0.3f, -5}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->Name(), "Arm");  // the hit boxes moved with the controller
}

// Hit boxes that join the controller's object, or leave it, between two moves: those below it at the
// move go with it, one taken away stays where it was left.
TEST_F(Controller, HitBoxesGoWithItsMovesFromTheFirstMoveAfterTheyJoinUntilTheyLeave) {
  player_->Move({0, -0.5f, 0});
  auto rayAt = [&](float x) {
    RaycastHit hit;
    bool met = Physics::Raycast({x, Position().y + 0.3f, -5}, {0, 0, 1}, hit, 10, 1u << 5);
    return met ? hit.collider->Name() : std::string("nothing");
  };
  player_->Move({1, 0, 0});  // its carried colliders known before the arm comes
  GameObject& arm = Object("Arm", Position() + Vec3(0.8f, 0.3f, 0), Identity(), &player_->GetGameObject());
  arm.SetLayer(5);
  arm.AddComponent<SphereCollider>().SetRadius(0.3f);
  player_->Move({1, 0, 0});
  EXPECT_NEAR(Position().x, 2, 1e-3f);
  EXPECT_EQ(rayAt(2.8f), "Arm") << "the new hit box went with the move";
  EXPECT_EQ(rayAt(1.8f), "nothing");

  arm.GetTransform().SetParent(nullptr);
  player_->Move({-1, 0, 0});
  EXPECT_NEAR(Position().x, 1 - 0.08f, 0.005f) << "pushed first out of the arm left in its skin";
  EXPECT_EQ(rayAt(2.8f), "Arm") << "left behind";
  EXPECT_EQ(rayAt(1.8f), "nothing");
}

TEST_F(Controller, TriggersSeeTheControllerWalkThrough) {
  BoxCollider& ladder = Box("Ladder", {2, 1.2f, 0}, {1, 2, 2});  // clear of the floor
  ladder.SetIsTrigger(true);
  Journal(ladder.GetGameObject());
  player_->GetTransform().SetPosition({0, kStandHeight, 0});
  Steps(1);
  TakeJournal();
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) {
    player_->Move({0.1f, -0.05f, 0});
    Steps(1);
    for (std::string& line : TakeJournal())
      if (line.find("Trigger") != std::string::npos) lines.push_back(line);
  }
  // The player's collider was made first, so its side of the pair is called first.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Player.TriggerEnter(Ladder)");
  EXPECT_EQ(lines[1], "Ladder.TriggerEnter(Player)");
  EXPECT_EQ(lines[2], "Player.TriggerStay(Ladder)");
  EXPECT_EQ(lines[lines.size() - 2], "Player.TriggerExit(Ladder)");
  EXPECT_EQ(lines.back(), "Ladder.TriggerExit(Player)");
  size_t stays = std::count(lines.begin(), lines.end(), "Ladder.TriggerStay(Player)");
  EXPECT_GT(stays, 10u);  // every step while overlapping (about two metres at 0.1 a step)
}

TEST_F(Controller, BodiesLandOnItAndWhatMovesIntoItIsPushedOutOfOnTheNextMove) {
  player_->Move({0, -0.5f, 0});
  BoxCollider& crate = Box("Crate", Position() + Vec3(0, 3, 0), {0.6f, 0.6f, 0.6f});
  crate.GetGameObject().AddComponent<Rigidbody>();
  Steps(100);
  EXPECT_NEAR(crate.GetTransform().Position().y, Position().y + 1 + 0.3f, 0.02f);  // on the capsule's top

  Box("Door", Position() + Vec3(0.9f, 0, 0), {1, 3, 3});  // swung into the capsule by 0.18 + skin
  player_->Move({0, -0.01f, 0});
  EXPECT_NEAR(Position().x, 0.9f - 0.5f - 0.58f, 0.005f);
}

// A controller standing on a ledge repeats the same move at every step; whatever then changes around it
// shows in its next move.
TEST_F(Controller, AStandingMoveRepeatedSeesEveryChangeAroundIt) {
  struct Case {
    const char* change;
    std::function<void(PhysicsTest&, BoxCollider& ledge)> apply;
    Vec3 moved;  // of the next move
    bool grounded;
  };
  const Case cases[] = {
      {"nothing", [](PhysicsTest&, BoxCollider&) {}, {0, 0, 0}, true},
      {"the ledge goes", [](PhysicsTest&, BoxCollider& ledge) { ledge.SetEnabled(false); }, {0, -0.5f, 0}, false},
      {"the ledge drops",
       [](PhysicsTest&, BoxCollider& ledge) { ledge.GetTransform().Translate({0, -0.3f, 0}, Space::World); },
       {0, -0.3f, 0}, true},
      {"the ledge rises into the capsule",
       [](PhysicsTest&, BoxCollider& ledge) { ledge.GetTransform().Translate({0, 0.05f, 0}, Space::World); },
       {0, 0.05f, 0}, true},
      {"the ledge turns into a trigger", [](PhysicsTest&, BoxCollider& ledge) { ledge.SetIsTrigger(true); },
       {0, -0.5f, 0}, false},
      {"the ledge goes to a layer kept apart",
       [](PhysicsTest& test, BoxCollider& ledge) {
         test.World().IgnoreLayerCollision(0, 9, true);
         ledge.GetGameObject().SetLayer(9);
       },
       {0, -0.5f, 0}, false},
      {"a wall slides into its side",
       [](PhysicsTest& test, BoxCollider& ledge) {
         Vec3 top = ledge.GetTransform().Position();
         test.Box("Wall", top + Vec3(0.9f, 1, 0), {1, 3, 3});  // into the capsule by 0.1 + skin
       },
       {-0.18f, 0, 0}, true},
  };
  float x = 0;
  for (const Case& c : cases) {
    x += 10;
    BoxCollider& ledge = Box("Ledge", {x, 0.9f, 0}, {2, 0.2f, 2});  // its top at 1
    player_->GetTransform().SetPosition({x, 1 + kStandHeight + 0.05f, 0});
    for (int i = 0; i < 5; ++i) player_->Move({0, -0.5f, 0});
    Vec3 settled = Position();
    size_t hits = journal_->hits.size();
    EXPECT_EQ(player_->Move({0, -0.5f, 0}), CollisionFlags::Below) << c.change;
    EXPECT_EQ(Position(), settled) << c.change << ": settled";
    ASSERT_EQ(journal_->hits.size(), hits + 1) << c.change << ": the ground touch is reported every move";
    EXPECT_EQ(journal_->hits.back().collider.Get(), &ledge) << c.change;

    c.apply(*this, ledge);
    player_->Move({0, -0.5f, 0});
    ExpectNear(Position() - settled, c.moved, 0.005f, c.change);
    EXPECT_EQ(player_->IsGrounded(), c.grounded) << c.change;
    World().IgnoreLayerCollision(0, 9, false);
  }
}

TEST_F(Controller, WalksOverHillyTerrainStayingOnIt) {
  GameObject& ground = Object("Terrain", {-20, 0, -20});
  auto& terrain = ground.AddComponent<TerrainCollider>();
  std::vector<float> heights;
  for (int z = 0; z < 17; ++z)
    for (int x = 0; x < 17; ++x) heights.push_back(0.5f + 0.3f * std::sin(0.5f * x) * std::cos(0.4f * z));
  ASSERT_TRUE(terrain.SetHeights(17, {40, 4, 40}, heights));
  player_->GetTransform().SetPosition({-15, terrain.SampleHeight(-15, 0.5f) + 1.2f, 0.5f});
  player_->Move({0, -1, 0});
  int grounded = 0;
  for (int i = 0; i < 150; ++i) {
    player_->Move({0.2f, -0.2f, 0});
    grounded += player_->IsGrounded();
    // The capsule's bottom stays within the skin of the ground (a little more on slopes).
    float foot = Position().y - 1;
    EXPECT_NEAR(foot, terrain.SampleHeight(Position().x, Position().z), 0.2f);
  }
  EXPECT_EQ(grounded, 150);
  EXPECT_NEAR(Position().x, 15, 0.01f);
}

TEST_F(Controller, AMoveIsRefusedWhileTheControllerIsDisabled) {
  player_->SetEnabled(false);
  Vec3 before = Position();
  EXPECT_EQ(player_->Move({1, 0, 0}), CollisionFlags::None);
  EXPECT_EQ(Position(), before);
  EXPECT_TRUE(runtime_.GetLog().Contains("CharacterController.Move called on the inactive controller of 'Player'"));
  EXPECT_FALSE(Physics::Raycast(before + Vec3(0, 0, -5), {0, 0, 1}, 10));  // nor does it block rays
  player_->SetEnabled(true);
  EXPECT_TRUE(Physics::Raycast(before + Vec3(0, 0, -5), {0, 0, 1}, 10));
  EXPECT_EQ(player_->Move({0, 0, 0.0005f}), CollisionFlags::None);  // under minMoveDistance
  EXPECT_EQ(Position(), before);
}

TEST_F(Controller, SimpleMoveFallsUntilGrounded) {
  player_->GetTransform().SetPosition({0, 3, 0});
  bool grounded = false;
  for (int i = 0; i < 60 && !grounded; ++i) {
    runtime_.Step(0.02);
    grounded = player_->SimpleMove({1, 0, 0});
  }
  EXPECT_TRUE(grounded);
  EXPECT_NEAR(Position().y, kStandHeight, 0.005f);
  EXPECT_GT(Position().x, 0.1f);
}

}  // namespace
}  // namespace morkel::test
