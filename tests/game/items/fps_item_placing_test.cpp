// fps_item_placing_test.cpp: aiming a placeable item: the keys of placing areas, the ground test with
// snapping (and its end when plain ground is aimed at), the turn along the surface, the fire rate;
// the placeholder and the spawner that put objects into a level; the unique IDs of placed objects.
// Played in the character tests' session (this file is built with them).
#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/character/fps_controller.h"
#include "game/items/fps_item_placing.h"
#include "game/core/morkel.h"
#include "game/items/item_data.h"
#include "game/items/item_manager.h"
#include "game/items/object_placing.h"
#include "game/items/object_spawn.h"
#include "game/items/objects_spawner.h"
#include "game/items/placing_area.h"
#include "runtime/physics/physics.h"
#include "tests/game/character/character_session.h"

#include <set>

namespace morkel::test {

// Counts the placements it would make.
class CountingPlacing : public FPSItemPlacing {
  MORKEL_COMPONENT(CountingPlacing, FPSItemPlacing)
 public:
  // Replaces the base action without calling it, so nothing is placed and no unit is used; what
  // remains is the moment at which the view decided to act.
  void OnAction() override { times.push_back(Time::Now()); }
  std::vector<double> times;
};
MORKEL_REGISTER_COMPONENT(CountingPlacing);

namespace {

// Three groups of upper-case hexadecimal digits joined by "-", none empty and none with a leading zero.
bool HasUniqueIDForm(const std::string& id) {
  // For "1A-2B-3C" the loop takes "1A", "2B" and "3C", finds no further dash and returns true with
  // three groups. In "1A-2B-" the last group is empty, which returns false.
  size_t groups = 0;
  size_t start = 0;
  while (true) {
    size_t end = id.find('-', start);
    std::string group = id.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A lone "0" is allowed, since zero has no shorter form; "0A" is refused.
    if (group.empty() || (group.size() > 1 && group[0] == '0')) return false;
    if (group.find_first_not_of("0123456789ABCDEF") != std::string::npos) return false;
    ++groups;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return groups == 3;
}

// The ground's top is at y = 8.5, so the ray travels 1.5 m before it meets it.
constexpr Vec3 kAbove{100, 10, 100};  // where the camera ray starts, looking straight down

// The host is server and player at once, so a placement asked for by the player's view is carried
// out in the same runtime. SetUp builds the level, Hold puts a view into the player's hands, and
// AimFrom moves the ray.
class FPSItemPlacingTest : public CharacterSession {
 protected:
  void SetUp() override {
    host_ = &StartHost();
    own_ = PlayerOf<CharacterSystem>(*host_, *host_);
    ASSERT_NE(own_, nullptr);
    On(*host_, [&] {
      own_->GetGameObject().AddComponent<FPSController>();
      pointer_ = &host_->CreateGameObject("Pointer");
      // A pitch of 90 degrees turns the forward axis straight down, so the aimed point has the
      // pointer's own x and z.
      pointer_->GetTransform().SetPositionAndRotation(kAbove, Euler(90, 0, 0));
      own_->inventory->Pointer = pointer_;
      // Level ground that takes anything, its top at y = 8.5, and a snapping spot on it.
      GameObject& ground = host_->CreateGameObject("Ground");
      // The box is 1 m high around y = 8, and 20 m wide, so it covers x and z from 90 to 110.
      ground.GetTransform().SetPosition(Vec3(100, 8, 100));
      ground.AddComponent<BoxCollider>().SetSize(Vec3(20, 1, 20));
      ground.AddComponent<PlacingArea>();
      snap_ = &host_->CreateGameObject("Snap");
      // The trigger is 0.2 m high around y = 8.6 and lies right on the ground, so a ray from above
      // meets it first. Its 30 degree turn differs from the shape's 45, which lets a test tell
      // whose rotation the preview has taken.
      snap_->GetTransform().SetPositionAndRotation(Vec3(100.3f, 8.6f, 99.8f), Euler(0, 30, 0));
      BoxCollider& trigger = snap_->AddComponent<BoxCollider>();
      trigger.SetSize(Vec3(1, 0.2f, 1));
      trigger.SetIsTrigger(true);
      snap_->AddComponent<PlacingArea>().Snap = true;
      shape_ = &host_->CreateGameObject("Shape");
      shape_->GetTransform().SetPositionAndRotation(Vec3(0, -100, 0), Euler(0, 45, 0));
    });
    Step();
  }
  // A view of kind T in the holder's hands, set up by `setup` before its first frame.
  template <class T = FPSItemPlacing, class F>
  T& Hold(F&& setup) {
    // Set inside the On block and used after it; On has to have run the block by the time it
    // returns.
    T* view = nullptr;
    On(*host_, [&] {
      GameObject& object = host_->CreateGameObject("View");
      object.GetTransform().SetParent(&own_->GetGameObject().GetTransform(), false);
      view = &object.AddComponent<T>();
      // Assigned before `setup` runs, so a test can still replace the indicator.
      view->ItemIndicator = shape_;
      setup(*view);
    });
    Step(10);
    return *view;
  }
  void AimFrom(Vec3 position) {
    // Moves the ray and keeps its direction. The single step lets the view aim again before the
    // test looks at its preview.
    On(*host_, [&] { pointer_->GetTransform().SetPosition(position); });
    Step();
  }
  Transform& Preview(FPSItemPlacing& view) { return view.preplacingObject->GetTransform(); }

  Runtime* host_ = nullptr;
  CharacterSystem* own_ = nullptr;
  GameObject* pointer_ = nullptr;
  GameObject* snap_ = nullptr;
  GameObject* shape_ = nullptr;
};

TEST_F(FPSItemPlacingTest, KeysMatchExactlyAndAnAreaWithoutKeysTakesTheEmptyKey) {
  using Keys = std::vector<std::string>;
  struct Case {
    Keys area, item;
    bool match;
  } cases[] = {
      {{""}, {""}, true},                     // the defaults of both
      {{"wall", "floor"}, {"floor"}, true},   // one of the area's keys
      {{"wall"}, {"build", "wall"}, true},    // one of the item's keys
      {{"wall"}, {"Wall"}, false},            // letter case counts
      {{"wall"}, {""}, false},
      {{}, {""}, true},                       // authored with none: the empty key
      {{}, {}, false},                        // ... which an item without keys never matches
      {{"wall"}, {}, false},
  };
  On(*host_, [&] {
    for (const Case& test : cases) {
      PlacingArea& area = host_->CreateGameObject("Area").AddComponent<PlacingArea>();
      area.KeyPair = test.area;
      // Called by hand once KeyPair holds the case's list, because Awake is where an empty list
      // becomes the one empty key. The {} area matching {""} depends on it.
      area.Awake();
      EXPECT_EQ(area.KeyPairChecker(test.item), test.match)
          << ::testing::PrintToString(test.area) << " / " << ::testing::PrintToString(test.item);
    }
  });
}

TEST_F(FPSItemPlacingTest, ASnappingAreaGivesItsExactPoseUntilPlainGroundIsAimedAt) {
  // Without PlacingNormal the preview keeps the indicator's rotation on plain ground, which the
  // second part of the test compares with.
  FPSItemPlacing& view = Hold([](FPSItemPlacing& placing) { placing.PlacingNormal = false; });
  AimFrom(kAbove + Vec3(0.2f, 0, 0));  // at the snapping spot, off its centre
  ASSERT_TRUE(view.preplacingObject->ActiveSelf());
  EXPECT_EQ(view.objectToSnap.Get(), snap_);
  // The ray comes down at (100.2, 100) while the spot's centre is at (100.3, 99.8). Exact equality
  // therefore shows that the pose is taken from the area and not from the hit point.
  EXPECT_EQ(Preview(view).Position(), snap_->GetTransform().Position());
  EXPECT_EQ(Preview(view).Rotation(), snap_->GetTransform().Rotation());

  AimFrom(kAbove + Vec3(3, 0, 2));  // plain ground
  EXPECT_EQ(view.objectToSnap.Get(), nullptr) << "a non-snapping area ends the snap";
  // Off the spot the hit point itself counts: the aimed x and z at the height of the ground's top.
  EXPECT_LT(glm::distance(Preview(view).Position(), Vec3(103, 8.5f, 102)), 1e-4f);
  EXPECT_GT(std::abs(glm::dot(Preview(view).Rotation(), shape_->GetTransform().Rotation())), 1 - 1e-5f)
      << "back to the object's own rotation";

  // x = 130 lies beyond the ground's edge at 110. The preview is hidden, and a distance of 0 is
  // how the ground test reports that it found nothing.
  AimFrom(kAbove + Vec3(30, 0, 0));  // off the ground: nothing within reach
  EXPECT_FALSE(view.preplacingObject->ActiveSelf());
  On(*host_, [&] { EXPECT_EQ(view.GoundPlacing().distance, 0); });
}

TEST_F(FPSItemPlacingTest, OnLevelGroundTheForwardAxisPointsUpWithPlacingNormal) {
  FPSItemPlacing& turned = Hold([](FPSItemPlacing& placing) { placing.PlacingNormal = true; });
  // Three metres to the side keeps the ray clear of the snapping spot, whose own rotation would
  // replace the one along the normal.
  AimFrom(kAbove + Vec3(-3, 0, 0));
  EXPECT_LT(glm::distance(Preview(turned).Forward(), Vec3(0, 1, 0)), 1e-5f);
  Vec3 position;
  Quat rotation = morkel::Identity();
  // Asks for the pose directly as well, which must agree with the preview: position on the surface
  // and forward along its normal.
  On(*host_, [&] { turned.PoseFor(turned.GoundPlacing(), position, rotation); });
  EXPECT_LT(glm::distance(position, Vec3(97, 8.5f, 100)), 1e-4f);
  EXPECT_LT(glm::distance(rotation * Vec3(0, 0, 1), Vec3(0, 1, 0)), 1e-5f);
}

TEST_F(FPSItemPlacingTest, HeldFirePlacesOncePerPressWithoutHoldFireAndFireRateApartWithIt) {
  for (bool holdFire : {false, true}) {
    SCOPED_TRACE(holdFire ? "HoldFire" : "no HoldFire");
    CountingPlacing& view = Hold<CountingPlacing>([&](CountingPlacing& placing) { placing.HoldFire = holdFire; });
    // Fifty frames of 0.02 s make one second, with Trigger called in each as if the button were
    // never let go.
    for (int frame = 0; frame < 50; ++frame) {
      On(*host_, [&] { view.Trigger(); });
      Step();
    }
    if (!holdFire) {
      EXPECT_EQ(view.times.size(), 1u);
    } else {
      // Shots fall on frames, so a gap above 0.1 s is at least 0.12 s. About eight such gaps fit
      // into the second, and six leaves some room.
      EXPECT_GE(view.times.size(), 6u);
      for (size_t i = 1; i < view.times.size(); ++i) EXPECT_GT(view.times[i] - view.times[i - 1], 0.1);
    }
    // The view is removed before the next pass, so that one view at a time is in the holder's
    // hands.
    On(*host_, [&] { host_->Destroy(&view.GetGameObject()); });
    Step();
  }
}

TEST_F(FPSItemPlacingTest, HeldFireAsksOnlyForWhatTheServerTakesAndEveryUnitIsPlacedOrKept) {
  ItemData* wall = nullptr;
  On(*host_, [&] {
    wall = Morkel::itemManager()->GetItemDataByName("Peg");  // its view places a "TestPlaced"
    ASSERT_NE(wall, nullptr);
    // Emptied first, so the 20 units added next are the whole stock and the sum at the end is
    // exact.
    own_->inventory->RemoveAllItem();
    own_->inventory->AddItemByItemDataNoLimit(wall, 20, 0, -1);
    // The aimed point is at z = 99, two metres from the player.
    own_->GetTransform().SetPosition(Vec3(100, 8.5f, 101));  // the test view's reach is the margin's
  });
  // Faster than the server's placing rate (a burst, then four a second).
  FPSItemPlacing& view = Hold([&](FPSItemPlacing& placing) {
    placing.ItemID = wall->ItemID;
    placing.Item = &wall->GetGameObject();
    placing.ItemUsed = wall;
    placing.HoldFire = true;
    // On 0.02 s frames this allows a shot about every 0.06 s, some 33 in two seconds. That would
    // use up the 20 units if the server's rate did not hold the view back.
    placing.FireRate = 0.05f;
  });
  // z = 99 is just outside the turned snapping trigger, so the placements land on plain ground.
  AimFrom(Vec3(100, 10, 99));
  for (int frame = 0; frame < 100; ++frame) {  // two seconds
    On(*host_, [&] { view.Trigger(); });
    Step();
  }
  size_t placed = 0;
  On(*host_, [&] {
    host_->ForEachActiveObject([&](GameObject& object) {
      // Goes by the type's name, compared as text through string_view, as this file does not
      // include the component's type.
      for (const auto& component : object.Components())
        if (std::string_view(component->TypeName()) == "TestPlaced") ++placed;
      // Returning true keeps the walk going to the next object.
      return true;
    });
  });
  int32_t kept = 0;
  On(*host_, [&] { kept = own_->inventory->GetItemNum(wall); });
  EXPECT_GE(placed, 10u) << "a burst and then the rate";
  EXPECT_LT(placed, 20u) << "not every press";
  // If 12 are placed, 8 must be left. A unit taken for a placement that never came would make the
  // sum fall short.
  EXPECT_EQ(placed + static_cast<size_t>(kept), 20u) << "no unit is spent on a refused placement";
  EXPECT_FALSE(host_->GetLog().Contains("CmdRequestSpawnObject refused")) << "nothing refused was asked for";
}

TEST_F(FPSItemPlacingTest, AUniqueIdIsThreeUpperCaseHexGroupsWithoutLeadingZeros) {
  std::set<std::string> seen;
  On(*host_, [&] {
    // The loop runs without a step in between, so the clock stands still and cannot be what makes
    // the IDs differ.
    for (int i = 0; i < 50; ++i) {
      std::string id = ObjectPlacing::GetUniqueID();
      EXPECT_TRUE(HasUniqueIDForm(id)) << id;
      seen.insert(id);
    }
  });
  EXPECT_EQ(seen.size(), 50u) << "IDs made in one frame still differ";
}

TEST_F(FPSItemPlacingTest, APlaceholderTurnsIntoACopyWithItsIdsOrJustGoes) {
  GameObject* placeholder = nullptr;
  GameObject* empty = nullptr;
  On(*host_, [&] {
    GameObject& item =
        *host_->Templates().AddFromText("test/Placed", R"({"name": "Placed", "components": [{"type": "ObjectPlacing"}]})");
    placeholder = &host_->CreateGameObject("Placeholder");
    placeholder->GetTransform().SetPositionAndRotation(Vec3(3, 0, 4), Euler(0, 20, 0));
    ObjectSpawn& spawn = placeholder->AddComponent<ObjectSpawn>();
    // Item and both IDs are set before the placeholder's first frame, in which it may already act
    // on them.
    spawn.Item = &item;
    spawn.ItemID = "MK4";
    spawn.ItemUID = "1A-2B-3C";
    empty = &host_->CreateGameObject("Empty");
    // Without an Item there is nothing to copy, and this placeholder must vanish without leaving
    // an object.
    empty->AddComponent<ObjectSpawn>();
  });
  Step(2);
  On(*host_, [&] {
    EXPECT_EQ(host_->FindObjectOfType<ObjectSpawn>(), nullptr) << "both placeholders are gone";
    std::vector<ObjectPlacing*> copies = host_->FindObjectsOfType<ObjectPlacing>();
    // Exactly one copy: the filled placeholder made one and the empty one none.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->ItemID, "MK4");
    EXPECT_EQ(copies[0]->ItemUID, "1A-2B-3C");
    EXPECT_EQ(copies[0]->GetTransform().Position(), Vec3(3, 0, 4));
  });
}

// Adds a spawner to the placing level, so the ground with its top at y = 8.5 and the snapping spot
// are there as well.
class ObjectsSpawnerTest : public FPSItemPlacingTest {
 protected:
  // A spawner of posts on the server at `position`, with `scale`.
  ObjectsSpawner& Spawner(Vec3 position, Vec3 scale, bool onGround) {
    ObjectsSpawner* spawner = nullptr;
    On(*host_, [&] {
      GameObject* post = host_->Templates().Get("character/Post");
      GameObject& object = host_->Instantiate(*post, position, morkel::Identity());
      // The scale sets the area in which objects appear: 6 around x = 100 means from 97 up to, but
      // not including, 103.
      object.GetTransform().SetLocalScale(scale);
      spawner = &object.AddComponent<ObjectsSpawner>();
      spawner->Obj = {post};
      spawner->PlaceOnGround = onGround;
      spawner->timeSpawn = 1;
      EXPECT_TRUE(Net(*host_).Spawn(object));
    });
    // The first object comes in this step, without waiting for timeSpawn, so a test finds one
    // straight after the call.
    Step();
    return *spawner;
  }
  std::vector<GameObject*> Alive(ObjectsSpawner& spawner) {
    std::vector<GameObject*> alive;
    // The list keeps the entries of destroyed objects, whose references then read as empty. Its
    // size counts what was ever spawned, while this counts what still exists.
    for (const Ref<GameObject>& item : spawner.itemList)
      if (item) alive.push_back(item.Get());
    return alive;
  }
};

TEST_F(ObjectsSpawnerTest, AFullSpawnerWaitsAndSpawnsInTheFirstFrameOneOfItsObjectsIsGone) {
  ObjectsSpawner& spawner = Spawner(Vec3(100, 12, 100), Vec3(6, 1, 6), true);
  // Spawns at about 0, 1 and 2 seconds fill the three places, and the remaining time gives a
  // fourth the chance to show up wrongly.
  StepSeconds(3.5);
  ASSERT_EQ(Alive(spawner).size(), 3u) << "one at start, then one a second, up to ObjMax";
  StepSeconds(2);
  EXPECT_EQ(spawner.itemList.size(), 3u) << "full: nothing more";
  for (GameObject* post : Alive(spawner)) {
    Vec3 at = post->GetTransform().Position();
    EXPECT_GT(at.y, 8.5f) << "on the ground (or a post), lifted by Offset";
    // Positions are whole numbers, so x is one of 97 to 102.
    EXPECT_GE(at.x, 97);
    EXPECT_LT(at.x, 103);
    EXPECT_EQ(at.x, std::floor(at.x)) << "whole metres";
  }
  On(*host_, [&] { host_->Destroy(Alive(spawner)[0]); });
  Step(2);
  // One entry of a gone object and three of living ones. The timer ran on while the spawner was
  // full, so the replacement does not wait another second.
  EXPECT_EQ(spawner.itemList.size(), 4u) << "the interval has long passed: at once";
  EXPECT_EQ(Alive(spawner).size(), 3u);
}

TEST_F(ObjectsSpawnerTest, AtScaleOneItSpawnsRightBelowItselfAndWithoutGroundAtItsOwnHeight) {
  ObjectsSpawner& below = Spawner(Vec3(101, 12, 99), Vec3(1, 1, 1), true);
  ASSERT_EQ(Alive(below).size(), 1u);
  // A scale of 1 leaves no room for scatter, so x and z are the spawner's own. The height is the
  // ground's 8.5 plus a lift of 0.1.
  EXPECT_LT(glm::distance(Alive(below)[0]->GetTransform().Position(), Vec3(101, 8.6f, 99)), 1e-4f);
  // Stands at the same place as the first spawner, but each keeps its own list, so the counts do
  // not mix.
  ObjectsSpawner& floating = Spawner(Vec3(101, 12, 99), Vec3(1, 1, 1), false);
  ASSERT_EQ(Alive(floating).size(), 1u);
  EXPECT_EQ(Alive(floating)[0]->GetTransform().Position(), Vec3(101, 12, 99));
  // Far outside the level the search for ground finds nothing. The object is still spawned, at the
  // spawner's own height and without the lift.
  ObjectsSpawner& nothingBelow = Spawner(Vec3(-300, 12, -300), Vec3(1, 1, 1), true);
  ASSERT_EQ(Alive(nothingBelow).size(), 1u);
  EXPECT_EQ(Alive(nothingBelow)[0]->GetTransform().Position(), Vec3(-300, 12, -300));
}

}  // namespace
}  // namespace morkel::test
