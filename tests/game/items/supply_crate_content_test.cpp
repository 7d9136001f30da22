// supply_crate_content_test.cpp: the shipped supply crate: it loads without a content error and starts
// filled with its supplies, published as its item list text.
#include "game/character/character_inventory.h"
#include "game/items/item_stocker.h"
#include "runtime/core/core.h"

#include <gtest/gtest.h>

namespace morkel::test {
namespace {

TEST(SupplyCrateContent, TheCrateStartsWithItsSuppliesAndNoContentError) {
  Runtime runtime({.name = "content", .captureLog = true, .echoLog = false});
  RuntimeScope scope(runtime);
  ASSERT_TRUE(runtime.LoadSceneNow("bootstrap"));
  runtime.Step(0.02);
  GameObject* crateTemplate = runtime.Templates().Get("world/SupplyCrate");
  ASSERT_NE(crateTemplate, nullptr);
  ItemStocker& crate = *runtime.Instantiate(*crateTemplate, Vec3(0, 0, 0), Identity()).GetComponent<ItemStocker>();
  runtime.Step(0.02);
  EXPECT_EQ(crate.DataText, "MK8,MK9,MK10,MK4,|2,2,1,12,|-1,-1,-1,-1,|0,1,2,3,")
      << "canned food, water, a medkit and pistol ammunition";
  ASSERT_NE(crate.inventory.Get(), nullptr);
  for (const Log::Line& line : runtime.GetLog().Captured())
    EXPECT_EQ(line.level, Log::Level::Info) << line.text;
}

}  // namespace
}  // namespace morkel::test
