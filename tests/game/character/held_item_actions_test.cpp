// held_item_actions_test.cpp: the first-person views in a character's hands: a weapon's trigger and
// fire rate, its rounds in the slot tag, reloading from the inventory, unlimited ammunition; throwing;
// using food and fuel.
#include "game/character/character_inventory.h"
#include "game/character/character_living.h"
#include "game/character/character_system.h"
#include "game/character/fps_controller.h"
#include "game/combat/damage_base.h"
#include "game/core/morkel.h"
#include "game/items/apply_food.h"
#include "game/items/fps_item_equipment.h"
#include "game/items/fps_item_throw.h"
#include "game/items/fps_item_using.h"
#include "game/items/fuel_applying.h"
#include "game/items/item_manager.h"
#include "runtime/physics/physics.h"
#include "tests/game/character/character_session.h"

namespace morkel::test {

// Takes the fuel it is given.
class TestTank : public Component {
  MORKEL_COMPONENT(TestTank, Component)
 public:
  // Adds up, so a second delivery would show as 200 and not pass for one.
  void ApplyFuel(float amount) { fuel += amount; }
  float fuel = 0;
};

MORKEL_REGISTER_COMPONENT(TestTank, Receive("ApplyFuel", &TestTank::ApplyFuel));

namespace {

// Every test runs on one host with its own player. The pointers below refer to objects that belong
// to that host, so they are good only while it runs.
class HeldItemActionsTest : public CharacterSession {
 protected:
  void SetUp() override {
    host_ = &StartHost();
    own_ = PlayerOf<CharacterSystem>(*host_, *host_);
    ASSERT_NE(own_, nullptr);
    On(*host_, [&] {
      catalogue_ = Morkel::itemManager();
      GameObject& body = own_->GetGameObject();
      body.AddComponent<FPSController>();
      GameObject& pointer = host_->CreateGameObject("Pointer");
      pointer.GetTransform().SetParent(&body.GetTransform());
      // Raised 1.5 above the body's origin; PostAhead measures from this point along its forward
      // direction.
      pointer.GetTransform().SetLocalPosition(Vec3(0, 1.5f, 0));
      inventory_ = own_->inventory.Get();
      inventory_->Pointer = &pointer;
    });
    // Checked out here because a fatal assertion inside the lambda would only leave the lambda,
    // and SetUp would carry on with null pointers.
    ASSERT_NE(catalogue_, nullptr);
    ASSERT_NE(inventory_, nullptr);
    Step();
  }

  // A view of kind T in the character's hands, set up by `setup` before its first frame.
  template <class T, class F>
  T& Hold(F&& setup) {
    T* view = nullptr;
    On(*host_, [&] {
      GameObject& object = host_->CreateGameObject("View");
      object.GetTransform().SetParent(&own_->GetGameObject().GetTransform(), false);
      view = &object.AddComponent<T>();
      // The caller's settings go in before any step, so the view's first frame already sees its
      // ammunition, item and slot.
      setup(*view);
      inventory_->FPSEquipment = view;
    });
    Step(10);  // past the first FireRate
    return *view;
  }
  // Frames with the fire input held (true) or up (false), driven as the first-person control does.
  void Fire(FPSItemEquipment& view, bool held, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      // One input call and one step make a frame. A released frame must come between two presses
      // for a semi-automatic view to see the second as new.
      On(*host_, [&] { held ? view.Trigger() : view.OnTriggerRelease(); });
      Step();
    }
  }
  // The tests use this one catalogue item as ammunition, food or fuel, whichever the view's
  // ItemUsed calls for.
  ItemData* Apple() { return catalogue_->GetItem(0); }
  int Units(ItemData* item) {
    RuntimeScope scope(*host_);
    return inventory_->GetItemNum(item);
  }
  HitCounter& PostAhead(float distance) {
    RuntimeScope scope(*host_);
    Transform& pointer = inventory_->Pointer->GetTransform();
    // Placed on the pointer's line of fire and spawned on the network, so that hits handled by the
    // server are counted on it.
    GameObject& post = host_->Instantiate(*host_->Templates().Get("character/Post"),
                                          pointer.Position() + pointer.Forward() * distance, morkel::Identity());
    EXPECT_TRUE(Net(*host_).Spawn(post));
    Step(2);
    return *post.GetComponent<HitCounter>();
  }
  // Adds the template to the host under the given id, so a test can describe an effect object in
  // JSON without a content file.
  GameObject* Template(const std::string& id, const std::string& json) {
    RuntimeScope scope(*host_);
    return host_->Templates().AddFromText(id, json);
  }

  Runtime* host_ = nullptr;
  CharacterSystem* own_ = nullptr;
  CharacterInventory* inventory_ = nullptr;
  ItemManager* catalogue_ = nullptr;
};

TEST_F(HeldItemActionsTest, ASemiAutomaticWeaponFiresOncePerPressHoweverLongItIsHeld) {
  FPSWeaponEquipment& pistol = Hold<FPSWeaponEquipment>([](FPSWeaponEquipment& view) {
    view.HoldFire = false;
    view.FireRate = 0.3f;
  });
  StepSeconds(0.5);  // a press before FireRate has passed since the view came is lost
  // A frame is 0.02 seconds, so 150 frames would be time for about ten shots at this FireRate if
  // holding counted.
  Fire(pistol, true, 150);
  EXPECT_EQ(pistol.Ammo, 29) << "three seconds held, one shot";
  Fire(pistol, false);
  Fire(pistol, true);
  EXPECT_EQ(pistol.Ammo, 28) << "a fresh press fires again";
  Fire(pistol, false);
  // Only two frames, 0.04 seconds, have passed since the second shot, well short of 0.3.
  Fire(pistol, true);
  EXPECT_EQ(pistol.Ammo, 28) << "but never sooner than FireRate after the last shot";
}

TEST_F(HeldItemActionsTest, AnAutomaticWeaponFiresNoTwoShotsCloserThanItsFireRateNorTwiceAFrame) {
  FPSWeaponEquipment& rifle = Hold<FPSWeaponEquipment>([](FPSWeaponEquipment& view) { view.FireRate = 0.09f; });
  std::vector<double> shots;
  for (int frame = 0; frame < 100; ++frame) {
    const int before = rifle.Ammo;
    On(*host_, [&] {
      rifle.Trigger();
      rifle.Trigger();  // a second call in the same frame
      // Noted once after both calls, so shots holds the frame times at which a round left. The
      // check below limits the loss to one round per frame.
      if (rifle.Ammo < before) shots.push_back(Time::Now());
    });
    EXPECT_GE(rifle.Ammo, before - 1) << "frame " << frame;
    Step();
  }
  // At 0.02 seconds a frame, 0.09 is first exceeded after five frames, so 100 frames give about 20
  // shots; 15 leaves some room.
  ASSERT_GE(shots.size(), 15u) << "it keeps firing while held";
  // The tiny allowance absorbs rounding in the sums of frame times.
  for (size_t i = 1; i < shots.size(); ++i) EXPECT_GT(shots[i] - shots[i - 1], 0.09 - 1e-9);
}

TEST_F(HeldItemActionsTest, TheRoundsLoadedTravelInTheSlotTagAndAShotReachesTheServer) {
  ItemData* rifle = catalogue_->GetItem(1);
  ItemCollector* slot = nullptr;
  On(*host_, [&] { slot = inventory_->AddItemByItemData(rifle, 1, -1, 0); });
  ASSERT_NE(slot, nullptr);
  HitCounter& post = PostAhead(3);
  FPSWeaponEquipment& view = Hold<FPSWeaponEquipment>([&](FPSWeaponEquipment& weapon) {
    weapon.ItemIndex = 1;
    weapon.SetCollectorSlot(slot);
  });
  EXPECT_EQ(view.Ammo, 30) << "a weapon never fired keeps the template's rounds";
  // Binding the slot also writes the rounds into its tag, so the two agree before the first shot.
  EXPECT_EQ(slot->NumTag, 30);
  Fire(view, true);
  Fire(view, false);
  EXPECT_EQ(view.Ammo, 29);
  EXPECT_EQ(slot->NumTag, 29);
  EXPECT_EQ(post.hits, 3) << "the catalogue's rifle: three rays";
  // Rounds loaded, then the units of ammunition left in the inventory; this weapon was given no
  // ItemUsed, so the second number is 0.
  EXPECT_EQ(view.Info, "29/0");

  On(*host_, [&] {
    // Stands for a weapon put away with four rounds: binding the slot again must read the tag and
    // not go back to 30.
    slot->NumTag = 4;
    view.SetCollectorSlot(slot);
  });
  EXPECT_EQ(view.Ammo, 4) << "a slot that was fired from gives its rounds";
}

TEST_F(HeldItemActionsTest, ReloadingTakesAmmunitionFromTheInventoryStepByStepUntilItRunsOut) {
  On(*host_, [&] { inventory_->AddItemByItemData(Apple(), 3, -1, -1); });
  FPSWeaponEquipment& shotgun = Hold<FPSWeaponEquipment>([&](FPSWeaponEquipment& view) {
    view.ItemUsed = Apple();
    // ClipSize is the most one reload step loads. At 1 the weapon fills shell by shell, up to
    // AmmoMax.
    view.ClipSize = 1;
    view.Ammo = 0;
    view.AmmoMax = 8;
  });
  EXPECT_TRUE(shotgun.reloading) << "an empty weapon starts reloading by itself";
  // Long enough for one step but not for two.
  StepSeconds(1.1);
  EXPECT_EQ(shotgun.Ammo, 1) << "one shell a step, after the reload time";
  EXPECT_EQ(Units(Apple()), 2);
  StepSeconds(2.2);
  EXPECT_EQ(shotgun.Ammo, 3);
  EXPECT_EQ(Units(Apple()), 0);
  EXPECT_FALSE(shotgun.reloading) << "a step that finds the inventory empty ends the reload";
  EXPECT_EQ(shotgun.Info, "3/0");
  // With the reload over and nothing left to load, more time must not add rounds.
  StepSeconds(2);
  EXPECT_EQ(shotgun.Ammo, 3);

  On(*host_, [&] {
    inventory_->AddItemByItemData(Apple(), 50, -1, -1);
    shotgun.ClipSize = 30;
    shotgun.AmmoMax = 30;
    shotgun.Reload();
  });
  StepSeconds(1.1);
  EXPECT_EQ(shotgun.Ammo, 30) << "one step fills a magazine";
  // Only the missing rounds are taken: 30 - 3 = 27, and 50 - 27 = 23.
  EXPECT_EQ(Units(Apple()), 23);
  EXPECT_FALSE(shotgun.reloading);
  On(*host_, [&] { shotgun.Reload(); });
  EXPECT_FALSE(shotgun.reloading) << "a full weapon does not reload";
}

TEST_F(HeldItemActionsTest, UnlimitedAmmunitionReadsInfinityFiresWithoutRoundsAndTakesNothing) {
  On(*host_, [&] { inventory_->AddItemByItemData(Apple(), 5, -1, -1); });
  HitCounter& post = PostAhead(2);
  FPSWeaponEquipment& axe = Hold<FPSWeaponEquipment>([&](FPSWeaponEquipment& view) {
    view.ItemIndex = 1;
    view.ItemUsed = Apple();
    view.InfinityAmmo = true;
    // With no rounds and no room for any, a shot can only come from InfinityAmmo.
    view.Ammo = 0;
    view.AmmoMax = 0;
    view.HoldFire = false;
  });
  EXPECT_EQ(axe.Info, "Infinity");
  Fire(axe, true);
  Fire(axe, false);
  EXPECT_EQ(post.hits, 3);
  // The count stays at 0 and does not go below it.
  EXPECT_EQ(axe.Ammo, 0);
  On(*host_, [&] {
    // Given room for five, a reload still fills the weapon, and the five units in the inventory
    // stay untouched.
    axe.AmmoMax = 5;
    axe.Reload();
  });
  StepSeconds(1.1);
  EXPECT_EQ(axe.Ammo, 5);
  EXPECT_EQ(Units(Apple()), 5) << "nothing taken from the inventory";
}

TEST_F(HeldItemActionsTest, AViewWithoutAHolderNeverFires) {
  FPSWeaponEquipment* loose = nullptr;
  On(*host_, [&] { loose = &host_->CreateGameObject("Loose").AddComponent<FPSWeaponEquipment>(); });
  // Lets the first FireRate pass, so the missing holder is the only reason left for not firing.
  Step(10);
  Fire(*loose, true);
  EXPECT_EQ(loose->Ammo, 30);
}

TEST_F(HeldItemActionsTest, EatingRaisesFoodDrinkAndHealthAndUsesUpOneUnit) {
  GameObject* food = Template("test/Food", R"({"name": "Food", "components": [{"type": "ApplyFood"}]})");
  CharacterLiving* living = own_->GetComponent<CharacterLiving>();
  ASSERT_NE(living, nullptr);
  On(*host_, [&] {
    inventory_->AddItemByItemData(Apple(), 2, -1, -1);
    living->SetHungry(50);
    living->SetWater(40);
    own_->SetHP(30);
  });
  FPSItemUsing& apple = Hold<FPSItemUsing>([&](FPSItemUsing& view) {
    view.Item = food;
    view.ItemUsed = Apple();
  });
  Fire(apple, true);
  // The released frames give the effect object time to act and to be removed, which the search
  // below relies on.
  Fire(apple, false, 3);
  EXPECT_EQ(living->Hungry, 60);
  EXPECT_EQ(living->Water, 50);
  EXPECT_EQ(own_->HP, 40);
  EXPECT_EQ(Units(Apple()), 1);
  EXPECT_EQ(host_->GetLog().Count("Use item"), 1u);
  On(*host_, [&] { EXPECT_EQ(host_->FindObjectOfType<ApplyFood>(), nullptr) << "the effect is gone"; });

  // Takes the last unit while the view stays in hand, so the next press finds an empty inventory.
  On(*host_, [&] { inventory_->RemoveItem(Apple(), 1); });
  StepSeconds(2);
  // Read just before the press, since hunger may change during the two seconds. For the same
  // reason the check below accepts a lower value and only rules out a rise.
  const int hungry = living->Hungry;
  Fire(apple, true);
  Fire(apple, false, 3);
  EXPECT_LE(living->Hungry, hungry) << "nothing left to eat";
}

TEST_F(HeldItemActionsTest, FuelGoesToTheNearestVehicleInRangeAndIsUsedUpEvenWithNone) {
  GameObject* fuel = Template("test/Fuel", R"({"name": "Fuel", "components": [{"type": "FuelApplying"}]})");
  On(*host_, [&] { inventory_->AddItemByItemData(Apple(), 2, -1, -1); });
  FPSItemUsing& can = Hold<FPSItemUsing>([&](FPSItemUsing& view) {
    view.Item = fuel;
    view.ItemUsed = Apple();
  });
  Fire(can, true);
  Fire(can, false, 3);
  EXPECT_EQ(Units(Apple()), 1) << "no vehicle in range, the fuel is still used";

  TestTank* near = nullptr;
  TestTank* nearer = nullptr;
  TestTank* far = nullptr;
  On(*host_, [&] {
    // The tanks are placed relative to the can, so their distances are exactly 1.5, 1 and 2.
    const Vec3 at = can.GetTransform().Position();
    auto tank = [&](const char* name, float x) {
      GameObject& object = host_->CreateGameObject(name);
      object.GetTransform().SetPosition(at + Vec3(x, 0, 0));
      return &object.AddComponent<TestTank>();
    };
    // The nearer tank is made second, so picking the first one found would give the wrong answer.
    near = tank("near", 1.5f);
    nearer = tank("nearer", -1);
    far = tank("far", 2);
  });
  // Waits out the time since the last use before pressing again.
  StepSeconds(1);
  Fire(can, true);
  Fire(can, false, 3);
  // All 100 units go to one tank; nothing is shared with the other one in range.
  EXPECT_EQ(nearer->fuel, 100);
  EXPECT_EQ(near->fuel, 0);
  EXPECT_EQ(far->fuel, 0) << "exactly MinDistance away is out of range";
  EXPECT_EQ(Units(Apple()), 0);
}

TEST_F(HeldItemActionsTest, AThrowLeavesTheInventoryAndThePrimaryInputThrowsHarder) {
  ItemData* stone = catalogue_->GetItem(2);  // its view throws "character/Stone"
  On(*host_, [&] { inventory_->AddItemByItemData(stone, 2, -1, -1); });
  FPSItemThrow& hand = Hold<FPSItemThrow>([&](FPSItemThrow& view) {
    view.Item = host_->Templates().Get("character/Stone");
    view.ItemUsed = stone;
    view.SetItemID(stone->ItemID);
  });
  Vec3 start{0, 0, 0};
  On(*host_, [&] { start = inventory_->Pointer->GetTransform().Position(); });
  // The primary input makes the first throw and Trigger2 the second. The ratio below depends on
  // that order, with thrown[0] being the harder one.
  Fire(hand, true);
  Fire(hand, false);
  StepSeconds(0.2);  // past FireRate, which the two inputs share
  On(*host_, [&] { hand.Trigger2(); });
  Step();
  On(*host_, [&] { hand.OnTrigger2Release(); });
  Step(24);
  EXPECT_EQ(Units(stone), 0);
  std::vector<Rigidbody*> thrown;
  On(*host_, [&] {
    for (DamageBase* each : host_->FindObjectsOfType<DamageBase>())
      if (Rigidbody* body = each->GetComponent<Rigidbody>()) thrown.push_back(body);
  });
  // Stops the test before the two entries are indexed.
  ASSERT_EQ(thrown.size(), 2u);
  EXPECT_GT(Distance(thrown[0]->GetTransform().Position(), start), 1) << "pushed away";
  EXPECT_NEAR(Magnitude(thrown[0]->Velocity()) / Magnitude(thrown[1]->Velocity()), 3, 0.01)
      << "force 15 against force 5";

  // A third press with no stones left must leave the count of thrown objects at two.
  Fire(hand, true);
  Fire(hand, false, 3);
  On(*host_, [&] { EXPECT_EQ(host_->FindObjectsOfType<DamageBase>().size(), 2u) << "nothing left to throw"; });
}

}  // namespace
}  // namespace morkel::test
