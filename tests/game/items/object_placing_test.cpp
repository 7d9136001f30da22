// object_placing_test.cpp: the wire forms of a placed object's identity and of the environment's
// synchronized state, byte for byte.
#include "game/environment/environment_manager.h"
#include "game/items/object_placing.h"
#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <gtest/gtest.h>

namespace morkel::test {
namespace {

using Bytes = std::vector<uint8_t>;

class SynchronizedStateTest : public ::testing::Test {
 protected:
  SynchronizedStateTest() : runtime_({.name = "wire", .captureLog = true, .echoLog = false}), scope_(runtime_) {}
  template <class T>
  T& Make() {
    return runtime_.CreateGameObject("Object").AddComponent<T>();
  }
  Runtime runtime_;
  RuntimeScope scope_;
};

TEST_F(SynchronizedStateTest, APlacedObjectWritesItsIdDataAndUniqueIdInThatOrder) {
  ObjectPlacing& placed = Make<ObjectPlacing>();
  placed.ItemID = "MK13";
  placed.ItemUID = "A-B";
  NetWriter full;
  WriteFullState(placed, full);
  EXPECT_EQ(full.Bytes(), (Bytes{4, 'M', 'K', '1', '3', 0, 3, 'A', '-', 'B'})) << "no mask in the full state";

  NetWriter uidOnly;
  WriteUpdate(placed, uidOnly, 0b100);
  EXPECT_EQ(uidOnly.Bytes(), (Bytes{0b100, 3, 'A', '-', 'B'}));
  NetWriter none;
  WriteUpdate(placed, none, 0);
  EXPECT_EQ(none.Bytes(), (Bytes{0})) << "an empty mask is still written";
}

TEST_F(SynchronizedStateTest, TheEnvironmentWritesTheTimeOfDayThenTheTreeList) {
  EnvironmentManager& environment = Make<EnvironmentManager>();
  environment.dayTimeSync = 0.5f;
  environment.TreesCutData = "3,";
  NetWriter full;
  WriteFullState(environment, full);
  EXPECT_EQ(full.Bytes(), (Bytes{0x00, 0x00, 0x00, 0x3F, 2, '3', ','}));
  NetWriter trees;
  WriteUpdate(environment, trees, 0b10);
  EXPECT_EQ(trees.Bytes(), (Bytes{0b10, 2, '3', ','}));
}

}  // namespace
}  // namespace morkel::test
