// messages_test.cpp: messages sent by method name, with and without receivers and arguments.
#include "runtime/core/core.h"

#include <gtest/gtest.h>

namespace morkel::test {
namespace {

// The argument of OnHit. A message carries its argument with its type, and a receiver is called
// only if it can take that type, so a string sent under the same name never arrives as a Hit.
struct Hit {
  int damage = 0;
};

class Target : public Component {
  MORKEL_COMPONENT(Target, Component)
 public:
  void OnHit(const Hit& hit) { received.push_back("OnHit " + std::to_string(hit.damage)); }
  void Ping() { received.push_back("Ping on " + Name()); }
  // A receiver that takes a pointer can be called without an argument and then gets null, so the
  // parameter has to be tested before use.
  void Pickup(Target* by) { received.push_back(std::string("Pickup by ") + (by ? by->Name() : "nobody")); }
  std::vector<std::string> received;
};
// Messages are found by these registered names and not by the C++ method names. A method left out
// of the list cannot be reached by SendMessage, however it is spelled.
MORKEL_REGISTER_COMPONENT(Target, Receive("OnHit", &Target::OnHit), Receive("Ping", &Target::Ping),
                          Receive("Pickup", &Target::Pickup));

// Inherits its base's messages and answers one of them itself.
class LoudTarget : public Target {
  MORKEL_COMPONENT(LoudTarget, Target)
 public:
  void LoudPing() { received.push_back("LOUD PING"); }
};
// Target::Ping is not virtual. The replacement works through the name: this class's entry for
// "Ping" is used in place of the base's, while OnHit and Pickup are still found through Target.
MORKEL_REGISTER_COMPONENT(LoudTarget, Receive("Ping", &LoudTarget::LoudPing));

class MessagesTest : public ::testing::Test {
 protected:
  Runtime runtime{{.name = "m", .captureLog = true, .echoLog = false}};
  // Members are built in the order declared and destroyed in reverse, so the scope is set up after
  // the runtime it refers to and ends before it.
  RuntimeScope scope{runtime};
};

TEST_F(MessagesTest, AMessageReachesEveryReceiverOfTheObjectWithItsArgument) {
  GameObject& object = runtime.CreateGameObject("O");
  auto& first = object.AddComponent<Target>();
  auto& second = object.AddComponent<LoudTarget>();
  object.SendMessage("OnHit", Hit{12});
  object.SendMessage("Ping");
  EXPECT_EQ(first.received, (std::vector<std::string>{"OnHit 12", "Ping on O"}));
  // A single line for Ping shows that the derived entry replaces the inherited one. If both were
  // called, "Ping on O" would stand here as well.
  EXPECT_EQ(second.received, (std::vector<std::string>{"OnHit 12", "LOUD PING"}));
}

TEST_F(MessagesTest, ComponentPointersReachReceiversTypedByTheirClass) {
  GameObject& object = runtime.CreateGameObject("O");
  auto& target = object.AddComponent<Target>();
  auto& sender = runtime.CreateGameObject("Sender").AddComponent<LoudTarget>();
  // The sender is a LoudTarget while Pickup takes a Target*, so the pointer has to be matched
  // against base classes too and not by its exact type.
  object.SendMessage("Pickup", &sender);
  object.SendMessage("Pickup");
  EXPECT_EQ(target.received, (std::vector<std::string>{"Pickup by Sender", "Pickup by nobody"}));
}

TEST_F(MessagesTest, AMissingReceiverIsAnErrorOnlyWhenRequired) {
  GameObject& object = runtime.CreateGameObject("Nobody");
  object.SendMessage("PickupItemCallback");
  EXPECT_FALSE(runtime.GetLog().Contains("PickupItemCallback"));
  // The name is the same as before, so the earlier check that the log lacks it must come first.
  // The argument plays no part: the object has no component of its own that could receive it.
  object.SendMessage("PickupItemCallback", 5, SendMessageOptions::RequireReceiver);
  EXPECT_TRUE(runtime.GetLog().Contains("SendMessage PickupItemCallback has no receiver!"));
}

TEST_F(MessagesTest, AWrongArgumentTypeIsReportedAndSkipped) {
  GameObject& object = runtime.CreateGameObject("O");
  auto& target = object.AddComponent<Target>();
  // The name matches but the type does not. The receiver is left uncalled, and the log entry names
  // the message, the object and the class.
  object.SendMessage("OnHit", std::string("not a hit"));
  EXPECT_TRUE(target.received.empty());
  EXPECT_TRUE(runtime.GetLog().Contains("SendMessage OnHit on 'O': Target cannot take the argument given"));
}

TEST_F(MessagesTest, UpwardsAndBroadcastFollowTheHierarchyAndSkipInactiveObjects) {
  GameObject& root = runtime.CreateGameObject("Root");
  GameObject& middle = runtime.CreateGameObject("Middle", &root);
  GameObject& leaf = runtime.CreateGameObject("Leaf", &middle);
  GameObject& hidden = runtime.CreateGameObject("Hidden", &root);
  // Hidden gets its component while still active, so it has a receiver that could answer. Only its
  // inactive state explains why it stays silent.
  for (GameObject* object : {&root, &middle, &leaf, &hidden}) object->AddComponent<Target>();
  hidden.SetActive(false);

  // Both directions include the object they start from. Upwards goes from Leaf through Middle to
  // Root, and the broadcast from Root covers the same three on the way down. Each object therefore
  // holds one Ping and one OnHit.
  leaf.SendMessageUpwards("Ping");
  root.BroadcastMessage("OnHit", Hit{3});
  EXPECT_EQ(root.GetComponent<Target>()->received, (std::vector<std::string>{"Ping on Root", "OnHit 3"}));
  EXPECT_EQ(middle.GetComponent<Target>()->received, (std::vector<std::string>{"Ping on Middle", "OnHit 3"}));
  EXPECT_EQ(leaf.GetComponent<Target>()->received, (std::vector<std::string>{"Ping on Leaf", "OnHit 3"}));
  EXPECT_TRUE(hidden.GetComponent<Target>()->received.empty());
}

}  // namespace
}  // namespace morkel::test
