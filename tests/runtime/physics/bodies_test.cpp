// bodies_test.cpp: rigid bodies: falling and resting, kinematic pushes, the force modes, constraints,
// bodies made of several colliders, teleports, the layer matrix, and refused input.
#include "tests/runtime/physics/physics_fixture.h"

#include <cmath>
#include <functional>

namespace morkel::test {
namespace {

TEST_F(PhysicsTest, AFallingBodyLandsOnABoxAndComesToRest) {
  Floor();
  BoxCollider& crate = Box("Crate", {0, 3, 0}, {1, 1, 1});
  Rigidbody& body = crate.GetGameObject().AddComponent<Rigidbody>();
  Steps(25);
  EXPECT_LT(crate.GetTransform().Position().y, 2.5f);  // falling
  EXPECT_LT(body.Velocity().y, -3.0f);
  Steps(125);
  ExpectNear(crate.GetTransform().Position(), {0, 0.5f, 0}, 0.02f);
  EXPECT_LT(Magnitude(body.Velocity()), 0.05f);
  EXPECT_LT(Angle(crate.GetTransform().Rotation(), Identity()), 1.0f);
  Steps(150);
  EXPECT_TRUE(body.IsSleeping());
  ExpectNear(crate.GetTransform().Position(), {0, 0.5f, 0}, 0.02f);
  body.WakeUp();
  EXPECT_FALSE(body.IsSleeping());
}

TEST_F(PhysicsTest, ABodyMadeOfItsOwnAndItsChildrensCollidersRestsOnTheLowestPart) {
  Floor();
  GameObject& root = Object("Cart", {0, 2, 0});
  root.AddComponent<BoxCollider>().SetSize({1, 0.2f, 1});
  Rigidbody& body = root.AddComponent<Rigidbody>();
  GameObject& wheel = Object("Wheel", {0, 1.5f, 0}, Identity(), &root);
  wheel.AddComponent<SphereCollider>().SetRadius(0.25f);
  Steps(150);
  // The wheel's bottom touches the floor; the cart hangs 0.5 above the wheel's centre.
  EXPECT_NEAR(wheel.GetTransform().Position().y, 0.25f, 0.02f);
  EXPECT_NEAR(root.GetTransform().Position().y, 0.75f, 0.03f);
  EXPECT_EQ(wheel.GetComponent<SphereCollider>()->AttachedRigidbody(), &body);

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0.25f, -5}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider.Get(), wheel.GetComponent<SphereCollider>());
  EXPECT_EQ(hit.rigidbody.Get(), &body);
  EXPECT_EQ(hit.GetTransform(), &root.GetTransform());  // the body's transform

  // Without the body the colliders are static again.
  body.SetEnabled(false);
  EXPECT_EQ(wheel.GetComponent<SphereCollider>()->AttachedRigidbody(), nullptr);
  ASSERT_TRUE(Physics::Raycast({0, 0.25f, -5}, {0, 0, 1}, hit));
  EXPECT_FALSE(hit.rigidbody);
}

TEST_F(PhysicsTest, ASleepingBodyWakesWhenItsSupportMovesOrGoes) {
  BoxCollider& floor = Floor();
  BoxCollider& crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
  Rigidbody& body = crate.GetGameObject().AddComponent<Rigidbody>();
  Steps(200);
  ASSERT_TRUE(body.IsSleeping());
  floor.GetTransform().SetPosition({0, -1.5f, 0});  // the floor drops a metre
  Steps(50);
  EXPECT_NEAR(crate.GetTransform().Position().y, -0.5f, 0.02f);
  Steps(200);
  ASSERT_TRUE(body.IsSleeping());
  floor.SetEnabled(false);
  Steps(10);
  EXPECT_LT(crate.GetTransform().Position().y, -0.6f);
}

TEST_F(PhysicsTest, ASupportThatJumpsFarAwayWakesWhatRestedOnIt) {
  BoxCollider& floor = Floor();
  BoxCollider& crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
  Rigidbody& body = crate.GetGameObject().AddComponent<Rigidbody>();
  Steps(200);
  ASSERT_TRUE(body.IsSleeping());
  floor.GetTransform().SetPosition({500, -0.5f, 0});  // where it was and where it is share no point
  Steps(10);
  EXPECT_FALSE(body.IsSleeping());
  EXPECT_LT(crate.GetTransform().Position().y, 0.4f);
}

TEST_F(PhysicsTest, ABodyTurnedKinematicStopsAndTurnedBackFalls) {
  BoxCollider& crate = Box("Crate", {0, 10, 0}, {1, 1, 1});
  Rigidbody& body = crate.GetGameObject().AddComponent<Rigidbody>();
  Steps(10);
  body.SetIsKinematic(true);
  float held = crate.GetTransform().Position().y;
  Steps(10);
  EXPECT_EQ(crate.GetTransform().Position().y, held);
  EXPECT_EQ(body.Velocity(), Vec3(0));
  body.AddForce({0, 100, 0}, ForceMode::VelocityChange);  // forces do not move kinematic bodies
  Steps(1);
  EXPECT_EQ(crate.GetTransform().Position().y, held);
  body.SetIsKinematic(false);
  Steps(10);
  EXPECT_LT(crate.GetTransform().Position().y, held - 0.1f);
}

TEST_F(PhysicsTest, BodiesUnderOtherBodiesKeepTheirOwnSimulatedPoses) {
  // A chain of three bodies, each a child of the one before, falling side by side onto the floor. The
  // bodies join the world children first, so a parent's pose is not written before its children's.
  Floor();
  GameObject* parent = nullptr;
  std::vector<GameObject*> bones;
  for (int i = 0; i < 3; ++i) {
    GameObject& bone = Object("Bone", {static_cast<float>(i) * 1.5f, 2 + static_cast<float>(i), 0}, Identity(), parent);
    bone.AddComponent<SphereCollider>().SetRadius(0.5f);
    bones.push_back(&bone);
    parent = &bone;
  }
  std::vector<Rigidbody*> bodies(3);
  for (int i = 2; i >= 0; --i) bodies[static_cast<size_t>(i)] = &bones[static_cast<size_t>(i)]->AddComponent<Rigidbody>();
  Steps(20);  // still falling, each as far as the others
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(bones[static_cast<size_t>(i)]->GetTransform().Position().y, bones[0]->GetTransform().Position().y + i, 1e-4f);
  Steps(130);
  for (Rigidbody* body : bodies) {
    EXPECT_NEAR(body->GetTransform().Position().y, 0.5f, 0.02f);
    EXPECT_NEAR(body->WorldCenterOfMass().y, 0.5f, 0.02f);
  }
  EXPECT_NEAR(bodies[2]->GetTransform().Position().x, 3, 0.05f);
}

TEST_F(PhysicsTest, AKinematicBodyMovedByItsTransformPushesADynamicOne) {
  Floor();
  BoxCollider& crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
  crate.GetGameObject().AddComponent<Rigidbody>();
  BoxCollider& pusher = Box("Pusher", {-2, 0.5f, 0}, {1, 1.2f, 2});
  Rigidbody& kinematic = pusher.GetGameObject().AddComponent<Rigidbody>();
  kinematic.SetIsKinematic(true);
  Steps(10);
  for (int i = 0; i < 40; ++i) {
    pusher.GetTransform().SetPosition(pusher.GetTransform().Position() + Vec3(0.05f, 0, 0));
    Steps(1);
  }
  EXPECT_NEAR(pusher.GetTransform().Position().x, 0, 1e-4f);  // where its transform put it
  EXPECT_GT(crate.GetTransform().Position().x, 0.9f);         // pushed ahead of it
  ExpectNear(kinematic.Velocity(), {2.5f, 0, 0}, 0.01f);      // the speed of the last move
}

TEST_F(PhysicsTest, KinematicMovePositionTravelsOverTheNextStep) {
  BoxCollider& platform = Box("Platform", {0, 0, 0}, {2, 0.2f, 2});
  Rigidbody& body = platform.GetGameObject().AddComponent<Rigidbody>();
  body.SetIsKinematic(true);
  Steps(1);
  body.MovePosition({1, 0, 0});
  EXPECT_EQ(platform.GetTransform().Position(), Vec3(0, 0, 0));
  Steps(1);
  ExpectNear(platform.GetTransform().Position(), {1, 0, 0}, 1e-5f);
  ExpectNear(body.Velocity(), {50, 0, 0}, 1e-2f);  // one metre in one 0.02 s step
}

TEST_F(PhysicsTest, ForceModesChangeVelocityAsTheyShould) {
  struct Case {
    ForceMode mode;
    float before;  // velocity along x right after the call
    float after;   // after one 0.02 s step
  };
  // Mass 2 and a push of 10 along x.
  const Case cases[] = {
      {ForceMode::Force, 0, 0.1f},
      {ForceMode::Acceleration, 0, 0.2f},
      {ForceMode::Impulse, 5, 5},
      {ForceMode::VelocityChange, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Rigidbody& body = Sphere("Ball", {0, 10, 0}, 0.5f).GetGameObject().AddComponent<Rigidbody>();
    body.SetMass(2);
    body.SetUseGravity(false);
    body.SetAngularDrag(0);
    body.AddForce({10, 0, 0}, c.mode);
    EXPECT_NEAR(body.Velocity().x, c.before, 1e-5f);
    Steps(1);
    EXPECT_NEAR(body.Velocity().x, c.after, 1e-5f);
    Steps(1);  // a force acts in one step only
    EXPECT_NEAR(body.Velocity().x, c.after, 1e-5f);
    runtime_.Destroy(&body.GetGameObject());
    Steps(1);
  }
}

TEST_F(PhysicsTest, TorquesAndOffCentreForcesTurnTheBodyUnlessRotationIsFrozen) {
  Rigidbody& body = Box("Crate", {0, 10, 0}, {1, 1, 1}).GetGameObject().AddComponent<Rigidbody>();
  body.SetUseGravity(false);
  body.AddTorque({0, 2, 0}, ForceMode::VelocityChange);
  ExpectNear(body.AngularVelocity(), {0, 2, 0}, 1e-5f);
  body.SetAngularVelocity({0, 0, 0});
  // A unit cube of mass 1 has inertia 1/6: an angular acceleration of 6 needs a torque of 1.
  body.AddTorque({6, 0, 0}, ForceMode::Acceleration);
  body.AddTorque({0, 0, 1}, ForceMode::Force);
  Steps(1);
  ExpectNear(body.AngularVelocity(), {6 * 0.02f, 0, 6 * 0.02f}, 2e-3f);

  body.SetAngularVelocity({0, 0, 0});
  body.SetFreezeRotation(true);
  body.AddForceAtPosition({0, 0, 5}, body.GetTransform().Position() + Vec3(0.5f, 0, 0), ForceMode::Impulse);
  Steps(5);
  EXPECT_EQ(body.AngularVelocity(), Vec3(0));
  ExpectNear(body.Velocity(), {0, 0, 5}, 1e-4f);
  body.SetFreezeRotation(false);
  body.AddForceAtPosition({0, 0, 5}, body.GetTransform().Position() + Vec3(0.5f, 0, 0), ForceMode::Impulse);
  EXPECT_GT(Magnitude(body.AngularVelocity()), 1.0f);
}

TEST_F(PhysicsTest, PositionConstraintsAndExplosionsAndGravitySettings) {
  Rigidbody& body = Sphere("Ball", {0, 10, 0}, 0.5f).GetGameObject().AddComponent<Rigidbody>();
  body.SetConstraints(RigidbodyConstraints::FreezePositionY);
  Steps(10);
  EXPECT_NEAR(body.GetTransform().Position().y, 10, 1e-5f);
  body.SetConstraints(RigidbodyConstraints::None);

  World().SetGravity({0, -1, 0});
  body.SetVelocity({0, 0, 0});
  Steps(50);  // one second at 1 m/s^2
  EXPECT_NEAR(body.Velocity().y, -1, 0.01f);

  body.SetVelocity({0, 0, 0});
  body.SetUseGravity(false);
  body.AddExplosionForce(10, body.GetTransform().Position() + Vec3(-2, 0, 0), 4, 0, ForceMode::VelocityChange);
  ExpectNear(body.Velocity(), {5, 0, 0}, 1e-3f);  // half way out: half the force
  body.SetVelocity({0, 0, 0});
  body.AddExplosionForce(10, body.GetTransform().Position() + Vec3(-5, 0, 0), 4, 0, ForceMode::VelocityChange);
  EXPECT_EQ(body.Velocity(), Vec3(0));  // beyond the radius
}

TEST_F(PhysicsTest, WritingADynamicBodysTransformTeleportsItKeepingItsVelocity) {
  Rigidbody& body = Sphere("Ball", {0, 10, 0}, 0.5f).GetGameObject().AddComponent<Rigidbody>();
  body.SetUseGravity(false);
  body.SetVelocity({1, 0, 0});
  Steps(1);
  body.GetTransform().SetPosition({20, 0, 0});
  EXPECT_TRUE(Physics::CheckSphere({20, 0, 0}, 0.1f));
  Steps(1);
  ExpectNear(body.GetTransform().Position(), {20.02f, 0, 0}, 1e-4f);
  ExpectNear(body.Velocity(), {1, 0, 0}, 1e-5f);
}

TEST_F(PhysicsTest, IgnoredLayerPairsPassThroughEachOther) {
  BoxCollider& floor = Floor();
  floor.GetGameObject().SetLayer(10);
  BoxCollider& crate = Box("Crate", {0, 1, 0}, {1, 1, 1});
  crate.GetGameObject().SetLayer(9);
  crate.GetGameObject().AddComponent<Rigidbody>();
  Physics::IgnoreLayerCollision(9, 10);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(10, 9));
  Steps(50);
  EXPECT_LT(crate.GetTransform().Position().y, -1.0f);

  Physics::IgnoreLayerCollision(9, 10, false);
  crate.GetTransform().SetPosition({0, 1, 0});
  Steps(100);
  EXPECT_NEAR(crate.GetTransform().Position().y, 0.5f, 0.02f);
  // A layer change takes effect at the next step.
  crate.GetGameObject().SetLayer(11);
  Physics::IgnoreLayerCollision(11, 10);
  Steps(50);
  EXPECT_LT(crate.GetTransform().Position().y, -1.0f);
}

TEST_F(PhysicsTest, BadValuesAreRefusedWithOneLineAndChangeNothing) {
  const float nan = std::nanf("");
  BoxCollider& box = Box("Crate", {0, 0, 0}, {1, 2, 3});
  Rigidbody& body = box.GetGameObject().AddComponent<Rigidbody>();
  body.SetUseGravity(false);
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* line;
  };
  const Case cases[] = {
      {"zero size",
       [&] {
         box.SetSize({1, 0, 1});
       },
       "refused a bad size"},
      {"negative size",
       [&] {
         box.SetSize({-1, 1, 1});
       },
       "refused a bad size"},
      {"NaN centre",
       [&] {
         box.SetCenter({nan, 0, 0});
       },
       "refused a bad center"},
      {"NaN force",
       [&] {
         body.AddForce({nan, 0, 0});
       },
       "refused a bad force"},
      {"infinite torque",
       [&] {
         body.AddTorque({0, kInfinity, 0});
       },
       "refused a bad torque"},
      {"NaN velocity",
       [&] {
         body.SetVelocity({0, nan, 0});
       },
       "refused a bad velocity"},
      {"negative mass", [&] { body.SetMass(-1); }, "refused a bad mass"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runtime_.GetLog().ClearCapture();
    c.call();
    EXPECT_EQ(runtime_.GetLog().Count(c.line), 1u);
  }
  EXPECT_EQ(box.Size(), Vec3(1, 2, 3));
  EXPECT_EQ(body.Mass(), 1);
  Steps(3);
  EXPECT_EQ(body.Velocity(), Vec3(0));
  ExpectNear(box.GetTransform().Position(), {0, 0, 0}, 1e-6f);

  // A NaN pose written to the transform is refused too; the body stays where it was.
  runtime_.GetLog().ClearCapture();
  box.GetTransform().SetPosition({nan, 0, 0});
  Steps(2);
  EXPECT_EQ(runtime_.GetLog().Count("refused a non-finite pose"), 1u);
  box.GetTransform().SetPosition({0, 0, 0});
  EXPECT_TRUE(Physics::CheckSphere({0, 0, 0}, 0.1f));

  // Content can still give a bad size: the collider stays out of the world, with one line.
  runtime_.GetLog().ClearCapture();
  ASSERT_TRUE(runtime_.LoadSceneFromText("bad", R"({"objects": [{"name": "Flat", "position": [0, 0, 50],
      "components": [{"type": "BoxCollider", "size": [1, 0, 1]}]}]})"));
  EXPECT_FALSE(Physics::CheckSphere({0, 0, 50}, 0.1f));
  EXPECT_EQ(runtime_.GetLog().Count("left out of the world"), 1u);

  // An object shrunk to nothing is left out (one line however long it stays so) and joins again as it grows.
  runtime_.GetLog().ClearCapture();
  SphereCollider& ball = Sphere("Ball", {0, 0, 60}, 0.5f);
  ball.GetTransform().SetLocalScale({0, 0, 0});
  for (int i = 0; i < 3; ++i) {
    ball.GetTransform().SetPosition({0, 0, 60.0f + static_cast<float>(i)});
    EXPECT_FALSE(Physics::CheckSphere(ball.GetTransform().Position(), 0.1f));
  }
  EXPECT_EQ(runtime_.GetLog().Count("scale is zero"), 1u);
  ball.GetTransform().SetLocalScale({1, 1, 1});
  EXPECT_TRUE(Physics::CheckSphere(ball.GetTransform().Position(), 0.1f));
}

TEST_F(PhysicsTest, ContentSetsColliderAndBodyFields) {
  ASSERT_TRUE(runtime_.LoadSceneFromText("bodies", R"({"objects": [
      {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
      {"name": "Ball", "position": [0, 3, 0], "layer": 5, "components": [
        {"type": "SphereCollider", "radius": 0.25, "center": [0, 0.25, 0]},
        {"type": "Rigidbody", "mass": 3, "drag": 0.5, "constraints": 112}]}]})"));
  GameObject* ball = runtime_.FindGameObject("Ball");
  ASSERT_TRUE(ball);
  Rigidbody* body = ball->GetComponent<Rigidbody>();
  EXPECT_EQ(body->Mass(), 3);
  EXPECT_TRUE(body->FreezeRotation());
  Steps(150);
  EXPECT_NEAR(ball->GetTransform().Position().y, 0, 0.02f);  // the sphere's bottom at the centre offset
  EXPECT_NEAR(body->CenterOfMass().y, 0.25f, 1e-5f);
}

// Two machines in one process: each runtime has its own world, and the same scene runs the same way.
TEST(PhysicsRuntimes, EachRuntimeHasItsOwnWorldAndTheSameSceneRunsTheSame) {
  auto build = [](Runtime& runtime) {
    RuntimeScope scope(runtime);
    runtime.CreateGameObject("Floor").AddComponent<BoxCollider>().SetSize({20, 1, 20});
    for (int i = 0; i < 6; ++i) {
      GameObject& crate = runtime.CreateGameObject("Crate");
      crate.GetTransform().SetPosition({0.3f * static_cast<float>(i % 2), 1.0f + 1.1f * static_cast<float>(i), 0});
      crate.GetTransform().SetRotation(Euler(0, 17.0f * static_cast<float>(i), 0));
      crate.AddComponent<BoxCollider>();
      crate.AddComponent<Rigidbody>();
    }
  };
  Runtime host({.name = "host", .randomSeed = 1, .captureLog = true, .echoLog = false});
  Runtime client({.name = "client", .randomSeed = 2, .captureLog = true, .echoLog = false});
  build(host);
  build(client);
  for (int i = 0; i < 100; ++i) {
    host.Step(0.02);
    client.Step(0.02);
  }
  std::vector<GameObject*> hostCrates, clientCrates;
  host.ForEachActiveObject([&](GameObject& object) {
    if (object.Name() == "Crate") hostCrates.push_back(&object);
    return true;
  });
  client.ForEachActiveObject([&](GameObject& object) {
    if (object.Name() == "Crate") clientCrates.push_back(&object);
    return true;
  });
  ASSERT_EQ(hostCrates.size(), clientCrates.size());
  for (size_t i = 0; i < hostCrates.size(); ++i) {
    EXPECT_EQ(hostCrates[i]->GetTransform().Position(), clientCrates[i]->GetTransform().Position());
    EXPECT_EQ(hostCrates[i]->GetTransform().Rotation(), clientCrates[i]->GetTransform().Rotation());
  }

  // A collider of one runtime is not seen from the other.
  {
    RuntimeScope scope(host);
    host.CreateGameObject("HostOnly").AddComponent<SphereCollider>().GetTransform().SetPosition({0, 50, 0});
    EXPECT_TRUE(Physics::CheckSphere({0, 50, 0}, 0.1f));
  }
  RuntimeScope scope(client);
  EXPECT_FALSE(Physics::CheckSphere({0, 50, 0}, 0.1f));
}

TEST_F(PhysicsTest, SmallBodiesDroppedOnTheTerrainComeToRestOnIt) {
  // The Forest's field: cells of about 3 m, far larger than a dropped item. A box of 10 cm falls past a
  // terrain triangle within one step from a fall of a metre and more unless it is swept.
  GameObject& ground = Object("Terrain", {-200, -8, -200});
  auto& terrain = ground.AddComponent<TerrainCollider>();
  const int resolution = 129;
  std::vector<float> heights;
  for (int z = 0; z < resolution; ++z)
    for (int x = 0; x < resolution; ++x) heights.push_back(0.2f + 0.05f * std::sin(0.3f * x) * std::cos(0.2f * z));
  ASSERT_TRUE(terrain.SetHeights(resolution, {400, 40, 400}, heights));
  struct Drop {
    float size, height;
  };
  const Drop drops[] = {{0.1f, 1.6f}, {0.2f, 1.6f}, {0.1f, 8}, {0.3f, 8}, {0.5f, 1.6f}};
  float x = 3.3f;
  for (const Drop& drop : drops) {
    x += 2;
    BoxCollider& item = Box("Item", {x, terrain.SampleHeight(x, 7.1f) + drop.height, 7.1f}, {drop.size, drop.size, drop.size});
    item.GetGameObject().AddComponent<Rigidbody>();
    Steps(200);
    Vec3 rest = item.GetTransform().Position();
    float under = terrain.SampleHeight(rest.x, rest.z);
    EXPECT_GT(rest.y, under) << drop.size << " m dropped from " << drop.height << " m";
    EXPECT_LT(rest.y, under + drop.size) << drop.size << " m dropped from " << drop.height << " m";
  }
}

}  // namespace
}  // namespace morkel::test
