// object_placing_test.cpp: the wire forms of a placed object's identity and of the environment's
// synchronized state, byte for byte; a placed object's identity on a client and the host's word of it.
#include "game/environment/environment_manager.h"
#include "game/items/item_manager.h"
#include "game/items/object_placing.h"
#include "runtime/core/core.h"
#include "runtime/net/net.h"
#include "tests/game/game_machines.h"

#include <gtest/gtest.h>

namespace morkel::test {
namespace {

using Bytes = std::vector<uint8_t>;

// A single runtime without any session: the tests call the write functions directly on a component
// and compare the bytes.
class SynchronizedStateTest : public ::testing::Test {
 protected:
  SynchronizedStateTest() : runtime_({.name = "wire", .captureLog = true, .echoLog = false}), scope_(runtime_) {}
  template <class T>
  T& Make() {
    // Each call creates its own game object, so components made in one test do not share one.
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
  // A string is written as its length and then its characters. The empty ItemData still takes a
  // byte, the 0 between the two identifiers, which keeps the fields in step for the reader.
  EXPECT_EQ(full.Bytes(), (Bytes{4, 'M', 'K', '1', '3', 0, 3, 'A', '-', 'B'})) << "no mask in the full state";

  NetWriter uidOnly;
  // Bit 2 selects the third field, ItemUID. The mask goes first, followed by the selected field
  // alone.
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
  // 0.5f is 0x3F000000 as an IEEE 754 float, written with the lowest byte first and without a
  // length; the tree list follows as a length of 2 and its characters.
  EXPECT_EQ(full.Bytes(), (Bytes{0x00, 0x00, 0x00, 0x3F, 2, '3', ','}));
  NetWriter trees;
  // Bit 1 is the second field, so the time of day is left out.
  WriteUpdate(environment, trees, 0b10);
  EXPECT_EQ(trees.Bytes(), (Bytes{0b10, 2, '3', ','}));
}

}  // namespace
}  // namespace morkel::test

namespace morkel::test {
namespace {

// Counts "OnPlacingReady" on a client's copy of a placed object.
class ReadyCounter : public Component {
  MORKEL_COMPONENT(ReadyCounter, Component)
 public:
  void OnPlacingReady() { ++ready; }
  int ready = 0;
};
// Receive ties the message name to the method; the name is how the message finds this handler.
MORKEL_REGISTER_COMPONENT(ReadyCounter, Receive("OnPlacingReady", &ReadyCounter::OnPlacingReady));

class PlacedAcrossMachinesTest : public GameMachines {};

TEST_F(PlacedAcrossMachinesTest, AClientsCopyOfAPlacedObjectCarriesItsIdentityAndHearsTheHost) {
  Runtime& host = Machine("host");
  On(host, [&] { GameOf(host).StartGame("Forest", MorkelGameType::HostLan); });
  Step(4);
  Runtime& client = Machine("client");
  ConnectTo(client, host);
  // The client is ready before the object is placed, so its copy arrives during the running
  // session and not as part of joining.
  Step(10);
  ASSERT_TRUE(Net(client).ClientIsReady());

  On(host, [&] { Morkel::itemManager()->DirectPlacingObject("MK14", "B-7-7", Vec3(5, 0, 5), morkel::Identity()); });
  Step(6);
  ObjectPlacing* copy = nullptr;
  On(client, [&] {
    std::vector<ObjectPlacing*> copies = client.FindObjectsOfType<ObjectPlacing>();
    // A failed ASSERT returns from the lambda alone and not from the test. copy then stays null,
    // and the check after the block is what ends the test.
    ASSERT_EQ(copies.size(), 1u);
    copy = copies[0];
    // Added once the identity has already arrived, so the count covers just the message caused by
    // the host's call below.
    copy->GetGameObject().AddComponent<ReadyCounter>();
  });
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ItemID, "MK14");
  EXPECT_EQ(copy->ItemUID, "B-7-7");

  // The host tells every client again when its own client side of the object starts.
  On(host, [&] {
    ObjectPlacing* placed = host.FindObjectOfType<ObjectPlacing>();
    // Sends the same two identifiers and changes the data alone, so "note" on the client can have
    // come from nowhere but this call.
    placed->CallRpc(&ObjectPlacing::RpcTellAllItemData, placed->ItemID, std::string("note"), placed->ItemUID);
  });
  Step(4);
  EXPECT_EQ(copy->ItemData, "note");
  EXPECT_EQ(copy->GetComponent<ReadyCounter>()->ready, 1);
  // The same call made on a client is refused with a log line, since this direction belongs to the
  // host.
  On(client, [&] { copy->CallRpc(&ObjectPlacing::RpcTellAllItemData, std::string("x"), std::string(), std::string()); });
  EXPECT_TRUE(Logged(client, "RPC Function RpcTellAllItemData called on client."));
}

}  // namespace
}  // namespace morkel::test
