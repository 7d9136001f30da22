// equipment_content_test.cpp: the shipped equipment: every worn or held item has a model for a point
// the player's model carries, guns mark their muzzle, armour stays below full immunity, and the
// player's hit boxes read the armour of the head and body points.
#include "game/combat/hit_mark.h"
#include "game/core/morkel.h"
#include "game/items/item_equipment.h"
#include "game/items/item_manager.h"
#include "game/items/item_sticker.h"
#include "game/items/item_weapon_equipment.h"
#include "runtime/core/core.h"
#include "runtime/render/render.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace morkel::test {
namespace {

class EquipmentContentTest : public ::testing::Test {
 protected:
  // The captured log is part of what is tested: the end of the test goes through its lines and
  // accepts none above Info.
  Runtime runtime{{.name = "content", .captureLog = true, .echoLog = false}};
  RuntimeScope scope{runtime};
};

TEST_F(EquipmentContentTest, EveryWornOrHeldItemHasAModelForAPointOfThePlayer) {
  ASSERT_TRUE(runtime.LoadSceneNow("bootstrap"));
  GameObject* player = runtime.Templates().Get("characters/Player");
  ASSERT_NE(player, nullptr);
  std::map<EquipType, int> points;
  // Counts the attachment points by kind. A kind the player lacks reads as 0 from the map, so the
  // check below fails for a missing point as well as for a doubled one.
  for (const ItemSticker* point : player->GetComponentsInChildren<ItemSticker>(true)) ++points[point->equipType];
  for (EquipType kind : {EquipType::PrimaryUse, EquipType::FPSItemView, EquipType::PrimaryGun, EquipType::SecondaryGun,
                         EquipType::MeleeWeapon, EquipType::Grenade, EquipType::Use, EquipType::Head, EquipType::Armor,
                         EquipType::BackPack})
    EXPECT_EQ(points[kind], 1) << "one point of kind " << static_cast<int>(kind);

  // Keyed by ItemName, not by template. The table is read both ways: each entry must have a model
  // of that kind, and an item not listed must have none, so a new item with a model has to be
  // added here.
  const std::map<std::string, EquipType> expected = {
      {"Pistol", EquipType::SecondaryGun}, {"Rifle", EquipType::PrimaryGun},  {"Shotgun", EquipType::PrimaryGun},
      {"Axe", EquipType::MeleeWeapon},     {"Grenade", EquipType::Grenade},   {"Medkit", EquipType::Use},
      {"Apple", EquipType::Use},           {"Canned Food", EquipType::Use},   {"Water Bottle", EquipType::Use},
      {"Fuel Can", EquipType::Use},        {"Backpack", EquipType::BackPack}, {"Helmet", EquipType::Head},
      {"Vest", EquipType::Armor},         {"Juice", EquipType::Use},         {"Steak", EquipType::Use},
      {"Wooden Wall", EquipType::Use},     {"Storage Box", EquipType::Use},   {"Wooden Floor", EquipType::Use},
      {"Door Frame", EquipType::Use},      {"Campfire Kit", EquipType::Use}};
  ItemManager& catalogue = *Morkel::itemManager();
  for (const auto& [name, kind] : expected) {
    SCOPED_TRACE(name);
    ItemData* item = catalogue.GetItemDataByName(name);
    ASSERT_NE(item, nullptr);
    // A fatal check, since the next line dereferences the reference.
    ASSERT_TRUE(item->ItemEquip);
    const ItemEquipment& model = *item->ItemEquip;
    EXPECT_EQ(model.itemType, kind);
    EXPECT_GE(model.GetGameObject().GetComponentsInChildren<MeshRenderer>(true).size(), 2u);
    // The axe and the grenade do not count as guns, so for them an effect point is an error just
    // as its absence is for a rifle.
    bool gun = kind == EquipType::PrimaryGun || kind == EquipType::SecondaryGun;
    EXPECT_EQ(static_cast<bool>(model.EffectPoint), gun) << "guns mark their muzzle";
    if (gun) {
      // The muzzle has to hang below the model in the hierarchy, or it would stay behind when the
      // held gun moves.
      EXPECT_TRUE(model.EffectPoint->GetTransform().IsChildOf(model.GetTransform()));
      // ItemEquip is typed as the base class, so the cast finds out whether the model is of the
      // weapon kind that has the fire sound and muzzle effect.
      auto* weapon = dynamic_cast<const ItemWeaponEquipment*>(&model);
      ASSERT_NE(weapon, nullptr) << "a held gun shows its shot to the other machines";
      EXPECT_FALSE(weapon->SoundFire.empty());
      EXPECT_TRUE(weapon->MuzzleFX);
    }
    // The backpack falls on the other side: it has a point on the player, but neither equips
    // itself nor carries armour.
    bool worn = kind == EquipType::Head || kind == EquipType::Armor;
    EXPECT_EQ(model.AutoEquip, worn) << "armour is worn as it is picked up; the rest waits for the hands";
    if (worn) {
      EXPECT_GT(model.Armor, 0);
    } else {
      EXPECT_EQ(model.Armor, 0);
    }
    // Together with the checks above, armour lies strictly between 0 and 1 for a helmet or vest
    // and is exactly 0 for anything else.
    EXPECT_LT(model.Armor, 1) << "never full immunity";
  }
  // The other direction of the table: walks the whole catalogue and looks for models on items the
  // table does not name.
  for (const Ref<ItemData>& entry : catalogue.ItemsList) {
    if (!expected.count(entry->ItemName)) {
      EXPECT_FALSE(entry->ItemEquip) << entry->ItemName;
    }
  }

  std::map<std::string, EquipType> hitBoxes = {{"HitHead", EquipType::Head}, {"HitBody", EquipType::Armor}};
  for (const auto& [name, kind] : hitBoxes) {
    const HitMark* mark = player->Child(name)->GetComponent<HitMark>();
    ASSERT_NE(mark, nullptr) << name;
    ASSERT_TRUE(mark->Armor) << name;
    // Each hit box refers to an attachment point, not to a piece of armour, so the kind of that
    // point decides which worn item counts for the hit. Swapping the two would let a helmet guard
    // the body.
    EXPECT_EQ(mark->Armor->equipType, kind) << name;
  }
  // Stands last so that it also covers what loading and the lookups above have logged.
  for (const Log::Line& line : runtime.GetLog().Captured()) EXPECT_EQ(line.level, Log::Level::Info) << line.text;
}

}  // namespace
}  // namespace morkel::test
