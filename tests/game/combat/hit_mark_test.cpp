// hit_mark_test.cpp: hit boxes: the scaled damage of a hit (armour, multiplier, the 8-bit wrap), their
// layer, the damage manager they find, the hit effect, and direct damage to the root.
#include "game/combat/hit_mark.h"

#include "game/items/item_equipment.h"
#include "game/items/item_sticker.h"
#include "tests/game/combat/combat_session.h"

#include <limits>

namespace morkel::test {
namespace {

// Follows a hit from its raw damage to the health it costs. The first two tests check the parts
// alone: the arithmetic of ScaleDamage and the armour that ArmorOf reads from an attachment point.
// The session tests then send a DamagePackage to a player's objects by message: OnHit on a hit box
// scales and applies it, OnHitTest only shows the effect, and DirectDamage on the root goes past
// the hit boxes. Hits within a test add up, so each expected health depends on the hits before it.
TEST(HitMarkDamageTest, ScalesByMultiplierAndArmourThenKeepsTheLow8Bits) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    uint8_t damage;
    float damageMult;
    float armor;
    uint8_t expected;
  };
  // The value is damage * multiplier * (1 - armour), cut toward zero and reduced to eight bits: 30
  // * 10 = 300 gives 300 - 256 = 44, and 255 * 255 = 65025 is 254 * 256 + 1, so 1. Negative
  // results wrap the other way: 7 * -0.5 = -3.5 becomes -3, then 253. Armour above 1 would turn
  // the factor negative, so it counts as 0 instead of wrapping to a large hit.
  const Case cases[] = {
      {"multiplier 2, armour 0.5", 30, 2, 0.5f, 30},
      {"plain hit", 30, 1, 0, 30},
      {"truncated toward zero", 7, 0.5f, 0, 3},
      {"300 wraps to 44", 30, 10, 0, 44},
      {"65025 wraps to 1", 255, 255, 0, 1},
      {"armour above 1 counts as no damage", 30, 1, 1.5f, 0},
      {"negative armour adds damage", 30, 1, -1, 60},
      {"a negative multiplier wraps from below", 30, -1, 0, 226},
      {"negative values truncate toward zero", 7, -0.5f, 0, 253},
      {"no multiplier", 30, 0, 0, 0},
      {"NaN multiplier", 30, std::numeric_limits<float>::quiet_NaN(), 0, 0},
      {"NaN armour", 30, 1, std::numeric_limits<float>::quiet_NaN(), 0},
      {"beyond 64 bits saturates", 30, 1e30f, 0, 255},
      {"infinite multiplier saturates", 30, kInf, 0, 255},
      {"minus infinity saturates", 30, -kInf, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // C++ leaves the conversion of NaN or an out-of-range float to an integer undefined, so the
    // last rows pin chosen results. Saturating at the 64-bit limits explains 255 and 0: they are
    // the low eight bits of the largest and the smallest signed value.
    EXPECT_EQ(HitMark::ScaleDamage(c.damage, c.damageMult, c.armor), c.expected);
  }
}

// A claimed armour is capped below immunity, and only a model of the point's own kind protects.
TEST(HitMarkArmorTest, ArmourComesOnlyFromAModelOfThePointsKindAndStopsShortOfImmunity) {
  Runtime runtime{{.name = "armour", .captureLog = true, .echoLog = false}};
  RuntimeScope scope(runtime);
  struct Case {
    const char* name;
    EquipType pointKind, modelKind;
    float armor, expected;
  };
  // Armour is held between 0 and kMaxArmor. The negative row shows why ScaleDamage's own rule is
  // not enough: there, negative armour would add damage.
  const Case cases[] = {
      {"a helmet on a head point", EquipType::Head, EquipType::Head, 0.5f, 0.5f},
      {"full immunity is capped", EquipType::Head, EquipType::Head, 1, HitMark::kMaxArmor},
      {"far above 1 is capped", EquipType::Armor, EquipType::Armor, 40, HitMark::kMaxArmor},
      {"negative armour counts as none", EquipType::Head, EquipType::Head, -2, 0},
      {"NaN counts as none", EquipType::Head, EquipType::Head, std::numeric_limits<float>::quiet_NaN(), 0},
      {"a vest on a head point protects nothing", EquipType::Head, EquipType::Armor, 0.5f, 0},
      {"a model of no kind protects nothing", EquipType::Head, EquipType::None, 0.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own point, so a model from an earlier row cannot be found below it.
    GameObject& point = runtime.CreateGameObject("point");
    point.AddComponent<ItemSticker>().equipType = c.pointKind;
    GameObject& model = runtime.CreateGameObject("model");
    // The model hangs below the point in the hierarchy, which is how ArmorOf comes from the
    // sticker to the equipment.
    model.GetTransform().SetParent(&point.GetTransform());
    ItemEquipment& equipment = model.AddComponent<ItemEquipment>();
    equipment.itemType = c.modelKind;
    equipment.Armor = c.armor;
    EXPECT_FLOAT_EQ(HitMark::ArmorOf(point.GetComponent<ItemSticker>()), c.expected);
  }
  EXPECT_EQ(HitMark::ArmorOf(nullptr), 0) << "no attachment point";
  GameObject& empty = runtime.CreateGameObject("empty");
  EXPECT_EQ(HitMark::ArmorOf(&empty.AddComponent<ItemSticker>()), 0) << "nothing equipped";
  // A missing attachment point feeds through as armour 0, so the hit keeps its full 100.
  EXPECT_EQ(HitMark::ScaleDamage(100, 1, HitMark::ArmorOf(nullptr)), 100);
}

class HitMarkTest : public CombatSession {
 protected:
  static DamagePackage Hit(uint8_t damage) {
    DamagePackage pack;
    pack.Position = Vec3(1, 2, 3);
    // Direction and Normal differ on purpose: the effect test can then tell which of them the
    // effect is turned to.
    pack.Direction = Vec3(0, 0, 1);
    pack.Normal = Vec3(1, 0, 0);
    pack.Damage = damage;
    pack.ID = 7;
    return pack;
  }
};

TEST_F(HitMarkTest, AHitBoxScalesByTheArmourOnItsAttachmentPointAndDirectDamageSkipsHitBoxes) {
  Runtime& host = StartHost();
  RecordingDamage* player = PlayerOf(host, host);
  ASSERT_NE(player, nullptr);
  Transform& root = player->GetTransform();
  GameObject& body = root.Find("Body")->GetGameObject();
  GameObject& head = root.Find("Body/Head")->GetGameObject();
  EXPECT_EQ(body.Layer(), 8);
  EXPECT_EQ(head.Layer(), 8);
  EXPECT_EQ(head.GetComponent<HitMark>()->DamageManage.Get(), player) << "found on the root";

  // The head takes 30 * 2 * (1 - 0.5) = 30, so 100 drops to 70.
  On(host, [&] { head.SendMessage("OnHit", Hit(30)); });
  EXPECT_EQ(player->HP, 70) << "multiplier 2, armour 0.5";
  On(host, [&] { body.SendMessage("OnHit", Hit(30)); });
  EXPECT_EQ(player->HP, 40) << "no attachment point";
  On(host, [&] { Destroy(&root.Find("Body/Head/HelmetPoint/Helmet")->GetGameObject()); });
  // The helmet has to be gone before the next hit. The bare head then takes 15 * 2 = 30, from 40
  // to 10; a helmet that still counted would halve that and leave 25.
  Step();
  On(host, [&] { head.SendMessage("OnHit", Hit(15)); });
  EXPECT_EQ(player->HP, 10) << "an attachment point with nothing equipped";

  // Sent to the root, the damage of 4 is neither multiplied nor reduced: 10 becomes 6. The
  // package's direction is kept in directionHit unchanged.
  DamagePackage ram = Hit(4);
  ram.Direction = Vec3(0, 3, 0);
  On(host, [&] { player->GetGameObject().SendMessage("DirectDamage", ram); });
  EXPECT_EQ(player->HP, 6);
  EXPECT_EQ(player->directionHit, Vec3(0, 3, 0));
}

TEST_F(HitMarkTest, TheHitEffectFacesTheNormalForThreeSecondsWithOrWithoutADamageManager) {
  Runtime& host = StartHost();
  RecordingDamage* player = PlayerOf(host, host);
  ASSERT_NE(player, nullptr);
  GameObject& body = player->GetTransform().Find("Body")->GetGameObject();
  On(host, [&] { body.SendMessage("OnHitTest", Hit(30)); });
  EXPECT_EQ(player->HP, 100) << "a preview does no damage";
  std::vector<GameObject*> effects = host.FindGameObjectsWithTag("HitFX");
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0]->GetTransform().Position(), Vec3(1, 2, 3));
  EXPECT_LT(Distance(effects[0]->GetTransform().Forward(), Vec3(1, 0, 0)), 1e-5f);

  On(host, [&] {
    // The post has a hit mark but no damage manager, so OnHit has no health to lower and must
    // still show its effect.
    GameObject& post = host.CreateGameObject("Post");
    post.AddComponent<HitMark>().HitFX = host.Templates().Get("combat/Spark");
    post.SendMessage("OnHit", Hit(30));
  });
  EXPECT_EQ(host.FindGameObjectsWithTag("HitFX").size(), 2u);
  // Both effects were made without a step between them, so they age together: present at 2.9
  // seconds, gone at 3.1.
  StepSeconds(2.9);
  EXPECT_EQ(host.FindGameObjectsWithTag("HitFX").size(), 2u);
  StepSeconds(0.2);
  EXPECT_EQ(host.FindGameObjectsWithTag("HitFX").size(), 0u);
}

}  // namespace
}  // namespace morkel::test
