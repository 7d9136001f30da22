// showcase_test.cpp: the showcase scene's ladder takes a walking player up onto the lookout, and its
// moving platform carries a player standing on it.
#include "game/character/moving_platform.h"
#include "tests/game/control/control_fixtures.h"

namespace morkel::test {
namespace {

class ShowcaseTest : public OfflineWorld {
 protected:
  ShowcaseTest() { EXPECT_TRUE(runtime_.LoadSceneNow("showcase")); }
  // Walks `p` forward for `seconds`.
  void Walk(PlayerParts& p, double seconds) {
    for (int frame = 0; frame < static_cast<int>(seconds / kFrame + 0.5); ++frame) {
      p.control->Move({0, 0, 1});
      Step();
    }
  }
  Vec3 Feet(const PlayerParts& p) const { return p.object->GetTransform().Position(); }
};

TEST_F(ShowcaseTest, TheLadderTakesAWalkingPlayerUpOntoTheLookout) {
  GameObject* lookout = runtime_.FindGameObject("Lookout");
  ASSERT_NE(lookout, nullptr);
  Transform& block = lookout->GetTransform();
  float top = block.Position().y + block.LossyScale().y / 2;
  float front = block.Position().z - block.LossyScale().z / 2;

  PlayerParts p = Player({block.Position().x, 0.1f, front - 0.8f});
  Step(10);
  EXPECT_LT(Feet(p).y, 0.5f) << "standing at the foot";
  Walk(p, 3);  // a metre a second up the three metres, then onto the top
  EXPECT_NEAR(Feet(p).y, top, 0.15f) << "on the top";
  EXPECT_GT(Feet(p).z, front + 0.2f) << "past the edge";
}

TEST_F(ShowcaseTest, ThePlatformCarriesAPlayerStandingOnIt) {
  GameObject* object = runtime_.FindGameObject("Moving Platform");
  ASSERT_NE(object, nullptr);
  ASSERT_NE(object->GetComponent<MovingPlatform>(), nullptr);
  Transform& platform = object->GetTransform();
  Vec3 top = platform.Position() + Vec3(0, platform.LossyScale().y / 2, 0);
  PlayerParts p = Player(top + Vec3(0, 0.05f, 0));
  Step(10);
  Vec3 offset = Feet(p) - platform.Position();
  Step(100);  // two seconds: a quarter of the round trip
  EXPECT_GT(platform.Position().x - top.x, 2) << "the platform travels";
  EXPECT_NEAR(Distance(Feet(p) - platform.Position(), offset), 0, 0.05f) << "and the player rides along";
}

}  // namespace
}  // namespace morkel::test
