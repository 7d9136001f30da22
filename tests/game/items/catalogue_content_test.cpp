// catalogue_content_test.cpp: the shipped item catalogue: its fixed order, and every item complete
// (text, price, icon, world model with a solid collider, pick-up sound) and free of content errors.
#include "game/core/morkel.h"
#include "game/items/fps_item_action.h"
#include "game/items/item_manager.h"
#include "runtime/audio/audio.h"
#include "runtime/core/core.h"
#include "runtime/physics/physics.h"
#include "runtime/render/render.h"

#include <gtest/gtest.h>

namespace morkel::test {
namespace {

// Saves and messages name items by index: this order only ever grows at its end.
const std::vector<std::string> kCatalogueOrder = {
    "Pistol",  "Rifle",        "Shotgun", "Axe",     "Pistol Ammo", "Rifle Ammo",  "Shotgun Shells", "Apple",
    "Canned Food", "Water Bottle", "Medkit", "Grenade", "Fuel Can", "Wooden Wall", "Storage Box",   "Backpack",
    "Helmet", "Vest", "Wood", "Juice", "Raw Meat", "Steak", "Wooden Floor", "Door Frame", "Campfire Kit"};

// Counts every captured line above or beside Info, from the moment the runtime was made, so errors
// logged while loading are included.
size_t ProblemLines(Runtime& runtime) {
  size_t count = 0;
  for (const Log::Line& line : runtime.GetLog().Captured()) count += line.level != Log::Level::Info;
  return count;
}

// Uses the same filter as ProblemLines, so a failed count prints exactly the lines that were
// counted.
std::string Problems(Runtime& runtime) {
  std::string text;
  for (const Log::Line& line : runtime.GetLog().Captured())
    if (line.level != Log::Level::Info) text += line.text + "\n";
  return text;
}

class CatalogueContentTest : public ::testing::Test {
 protected:
  // ProblemLines reads the captured log, so capture has to be on here, or a count of zero would
  // prove nothing.
  Runtime runtime{{.name = "content", .captureLog = true, .echoLog = false}};
  RuntimeScope scope{runtime};
};

TEST_F(CatalogueContentTest, TheCatalogueLoadsInItsFixedOrderWithoutAContentError) {
  ASSERT_TRUE(runtime.LoadSceneNow("bootstrap"));
  runtime.Step(0.02);
  ItemManager* catalogue = Morkel::itemManager();
  ASSERT_NE(catalogue, nullptr);
  // Has to stop the test on a mismatch, since the loop below uses the expected list's size to
  // index the catalogue.
  ASSERT_EQ(catalogue->ItemsList.size(), kCatalogueOrder.size());
  for (size_t i = 0; i < kCatalogueOrder.size(); ++i) {
    ItemData* item = catalogue->GetItem(static_cast<int>(i));
    ASSERT_NE(item, nullptr) << i;
    EXPECT_EQ(item->ItemName, kCatalogueOrder[i]);
    // The ID is built from the place in the list: Pistol Ammo, at index 4, is MK4. Inserting an
    // item in the middle would change the ID of each one after it.
    EXPECT_EQ(item->ItemID, "MK" + std::to_string(i));
  }
  EXPECT_EQ(ProblemLines(runtime), 0u) << Problems(runtime);
}

TEST_F(CatalogueContentTest, EveryItemIsCompleteAndLiesInTheWorldWithoutAnError) {
  ASSERT_TRUE(runtime.LoadSceneNow("bootstrap"));
  runtime.Step(0.02);
  ItemManager& catalogue = *Morkel::itemManager();
  for (const Ref<ItemData>& entry : catalogue.ItemsList) {
    const ItemData& item = *entry;
    SCOPED_TRACE(item.ItemName);
    EXPECT_FALSE(item.Description.empty());
    EXPECT_GT(item.Price, 0);
    EXPECT_GT(item.Quantity, 0);
    EXPECT_EQ(item.NumTag, -1);

    // "icon:<pictogram>:#RRGGBB", a pictogram the icon generator draws (an unknown one is logged).
    ASSERT_EQ(item.ImageSprite.rfind("icon:", 0), 0u) << item.ImageSprite;
    // 5 is the length of "icon:". What is left is split at its first colon, so "icon:name:#FF0000"
    // gives "name" and "#FF0000".
    std::string rest = item.ImageSprite.substr(5);
    size_t colon = rest.find(':');
    ASSERT_NE(colon, std::string::npos);
    EXPECT_NE(GenerateIcon(rest.substr(0, colon), Color::FromHex(rest.substr(colon + 1).c_str()), 16), nullptr);
    EXPECT_NE(AudioClip::Find(item.SoundPickup), nullptr) << item.SoundPickup;

    const GameObject& object = item.GetGameObject();
    EXPECT_EQ(object.Tag(), "Item");
    EXPECT_EQ(object.Layer(), NameToLayer("Item"));
    EXPECT_NE(object.GetComponent<NetworkIdentity>(), nullptr);
    const BoxCollider* collider = object.GetComponent<BoxCollider>();
    ASSERT_NE(collider, nullptr) << "on the object that holds the item";
    EXPECT_FALSE(collider->IsTrigger());
    EXPECT_GE(object.GetComponentsInChildren<MeshRenderer>(true).size(), 2u) << "a model of a few parts";
    // Looked up by template, because the network can only create objects on other machines from
    // templates it knows.
    EXPECT_TRUE(Network::Of(runtime).IsSpawnable(object.TemplateId()));

    // A copy of each item is left in the scene, so that the frames run after the loop start and
    // simulate all of them together.
    GameObject& lying = runtime.Instantiate(object, {0, 0, 0}, Identity());
    EXPECT_EQ(lying.GetComponent<ItemData>()->ItemID, item.ItemID);
  }
  // Problems that show only once the copies are live reach the log during these frames, before the
  // count is taken.
  for (int frame = 0; frame < 3; ++frame) runtime.Step(0.02);
  EXPECT_EQ(ProblemLines(runtime), 0u) << Problems(runtime);
}

TEST_F(CatalogueContentTest, TheGunsCarryTheirWeaponFiguresInTheirViews) {
  ASSERT_TRUE(runtime.LoadSceneNow("bootstrap"));
  runtime.Step(0.02);
  ItemManager& catalogue = *Morkel::itemManager();
  for (const char* name : {"Pistol", "Rifle", "Shotgun"}) {
    int index = catalogue.GetIndexByName(name);
    // The catalogue hands out the general view type, and the cast gives null for a view that is
    // not a weapon.
    auto* view = dynamic_cast<FPSWeaponEquipment*>(catalogue.GetFPSitem(index));
    ASSERT_NE(view, nullptr) << name;
    // The view carries its item's catalogue index, so the two have to agree or the view would
    // stand for another item.
    EXPECT_EQ(view->ItemIndex, index);
    EXPECT_GT(view->Damage, 0) << name;
    EXPECT_GT(view->Distance, 0) << name;
  }
}

// Every item a hand can hold has a view that consumes a catalogue item, sounds that exist, and for
// the grenade a thrown object that is picked up again as a grenade.
TEST_F(CatalogueContentTest, EveryHeldItemHasAViewWhoseConsumedItemAndSoundsExist) {
  ASSERT_TRUE(runtime.LoadSceneNow("bootstrap"));
  runtime.Step(0.02);
  ItemManager& catalogue = *Morkel::itemManager();
  // A missing item fails as well as one the catalogue does not list.
  auto inCatalogue = [&](const ItemData* used) { return used && catalogue.GetItemIndexByItemData(used) >= 0; };
  // An empty name passes, because a sound is optional. The firing sound is the exception and is
  // checked for being set further down.
  auto sounds = [](const std::string& clip) { return clip.empty() || AudioClip::Find(clip) != nullptr; };
  for (const char* name : {"Pistol", "Rifle", "Shotgun", "Axe", "Apple", "Canned Food", "Water Bottle", "Medkit",
                           "Grenade", "Fuel Can", "Juice", "Steak"}) {
    SCOPED_TRACE(name);
    FPSItemEquipment* view = catalogue.GetFPSitem(catalogue.GetIndexByName(name));
    ASSERT_NE(view, nullptr);
    EXPECT_GE(view->GetGameObject().GetComponentsInChildren<MeshRenderer>(true).size(), 2u) << "a model in the hands";
    if (auto* weapon = dynamic_cast<FPSWeaponEquipment*>(view)) {
      // A weapon either never runs out or uses up an item that the catalogue can supply.
      EXPECT_TRUE(weapon->InfinityAmmo || inCatalogue(weapon->ItemUsed.Get()));
      EXPECT_TRUE(sounds(weapon->SoundFire) && sounds(weapon->SoundReload) && sounds(weapon->SoundReloadComplete));
      EXPECT_FALSE(weapon->SoundFire.empty());
    } else if (auto* action = dynamic_cast<FPSItemAction*>(view)) {
      EXPECT_TRUE(inCatalogue(action->ItemUsed.Get()));
      ASSERT_NE(action->Item.Get(), nullptr) << "what the action puts into the world";
    } else {
      // Records the failure without leaving the loop, so the remaining items are still checked.
      ADD_FAILURE() << "a view with no action";
    }
  }
  auto* axe = dynamic_cast<FPSWeaponEquipment*>(catalogue.GetFPSitem(catalogue.GetIndexByName("Axe")));
  ASSERT_NE(axe, nullptr);
  // The axe is a weapon view like the guns, but it needs no ammunition item and its reach is
  // short.
  EXPECT_TRUE(axe->InfinityAmmo);
  EXPECT_LE(axe->Distance, 3);
  ItemData* grenade = catalogue.GetItemDataByName("Grenade");
  GameObject* thrown = grenade->ItemFPS->ThrownObject();
  ASSERT_NE(thrown, nullptr);
  // Stops here if the thrown object holds no item, because the next line reads its ID.
  ASSERT_NE(thrown->GetComponent<ItemData>(), nullptr);
  // Compared by ID and not by pointer, since the thrown object carries an ItemData of its own.
  EXPECT_EQ(thrown->GetComponent<ItemData>()->ItemID, grenade->ItemID) << "picked up again as a grenade";
  EXPECT_NE(thrown->GetComponent<Rigidbody>(), nullptr) << "it falls";
  EXPECT_TRUE(Network::Of(runtime).IsSpawnable(thrown->TemplateId()));
  // Fetched by its template path, as the bare hands are not an item in the catalogue.
  GameObject* hands = runtime.Templates().Get("items/views/Hands");
  ASSERT_NE(hands, nullptr);
  EXPECT_NE(hands->GetComponent<FPSItemEquipment>(), nullptr);
  // Comes last so that it also covers anything logged by the lookups above.
  EXPECT_EQ(ProblemLines(runtime), 0u) << Problems(runtime);
}

}  // namespace
}  // namespace morkel::test
