// net_test_classes.cpp: the sample networked classes' bodies and tables.
#include "tests/runtime/net/net_test_classes.h"

#include <algorithm>

namespace morkel::test {

// Supplies the bodies and network tables of the sample components. Each table ties names to
// fields, hooks and calls, and its order decides the bits and the layout on the wire. Most call
// bodies add a line to events, which tests compare as text, so a change of wording here breaks
// expectations elsewhere.
size_t Events::Count(const std::string& line) const { return static_cast<size_t>(std::count(lines.begin(), lines.end(), line)); }

MORKEL_REGISTER_COMPONENT(TestDamage);
// The order gives HP bit 0, Team 1, UserName 2 and Secret 3. Moving an entry changes the masks and
// golden bytes that the class tests expect.
MORKEL_NET_TABLE(TestDamage,
                 NetSync("HP", &TestDamage::HP, &TestDamage::OnHPChanged),
                 NetSync("Team", &TestDamage::Team),
                 NetSync("UserName", &TestDamage::UserName),
                 NetSync("Secret", &TestDamage::Secret).OwnerOnly(),
                 NetCommand("CmdHit", &TestDamage::CmdHit, "damage").Range("damage", 0, 255),
                 NetRpc("RpcDied", &TestDamage::RpcDied, "killer, how"),
                 NetTargetRpc("TargetToast", &TestDamage::TargetToast, "text"));

// Runs while HP still holds the old value, so the line can show both; the new value is stored
// here, through the setter.
void TestDamage::OnHPChanged(int32_t value) {
  events.Add("OnHPChanged " + std::to_string(HP) + " -> " + std::to_string(value));
  SetHP(value);
}

void TestDamage::CmdHit(int32_t damage) {
  NetworkConnection* sender = CommandSender();
  // Without a sending connection the line says "none" in place of an id.
  events.Add("CmdHit " + std::to_string(damage) + " from " + (sender ? std::to_string(sender->ConnectionId()) : "none"));
  SetHP(HP - damage);
}

void TestDamage::RpcDied(int32_t killer, std::string how) {
  // Adds HP as it stands on arrival, which shows whether a state update was applied before the
  // call.
  events.Add("RpcDied " + std::to_string(killer) + " " + how + " HP " + std::to_string(HP));
}

void TestDamage::TargetToast(std::string text) { events.Add("TargetToast " + text); }

MORKEL_REGISTER_COMPONENT(TestCharacter);
// Bits go on from the base class, with Position at 4, Heading at 5 and Target at 6. The parameter
// names listed for a call follow the method's own order, and limits refer to them by name.
MORKEL_NET_TABLE(TestCharacter,
                 NetSync("Position", &TestCharacter::Position),
                 NetSync("Heading", &TestCharacter::Heading),
                 NetSync("Target", &TestCharacter::Target),
                 NetState(&TestCharacter::WriteCamera, &TestCharacter::ReadCamera),
                 NetCommand("CmdMove", &TestCharacter::CmdMove, "position, heading").Channel(1),
                 NetCommand("CmdShoot", &TestCharacter::CmdShoot, "origin, direction, distance, seed")
                     .AtLeast("distance", 0),
                 NetCommand("CmdSay", &TestCharacter::CmdSay, "text").MaxLength("text", 16),
                 NetCommand("CmdPoint", &TestCharacter::CmdPoint, "at"),
                 NetRpc("RpcShot", &TestCharacter::RpcShot, "origin, seed").SkipOnHost(),
                 NetRpc("RpcSay", &TestCharacter::RpcSay, "text").Channel(2));

void TestCharacter::CmdMove(Vec3 position, float heading) {
  SetPosition(position);
  SetHeading(heading);
}

void TestCharacter::CmdShoot(Vec3 origin, Vec3, float distance, uint8_t seed) {
  events.Add("CmdShoot " + std::to_string(static_cast<int>(distance)) + " " + std::to_string(seed));
  // Passes on only the origin and the seed; distance is logged as a whole number and direction is
  // not used.
  CallRpc(&TestCharacter::RpcShot, origin, seed);
}

void TestCharacter::CmdSay(const std::string& text) {
  events.Add("CmdSay " + text);
  CallRpc(&TestCharacter::RpcSay, text);
}

void TestCharacter::CmdPoint(GameObject* at) { events.Add(std::string("CmdPoint ") + (at ? at->Name() : "nothing")); }

void TestCharacter::RpcShot(Vec3, uint8_t seed) { events.Add("RpcShot " + std::to_string(seed)); }

void TestCharacter::RpcSay(const std::string& text) { events.Add("RpcSay " + text); }

void TestCharacter::WriteCamera(NetWriter& writer, bool initial, uint32_t mask) const {
  // 0x4 is the bit of UserName in the base class, so in an update the camera travels only when
  // that bit is set. ReadCamera must test the same condition, or the two sides would disagree on
  // where the next data begins.
  if (initial || (mask & 0x4)) writer.WriteQuat(Camera);
}

bool TestCharacter::ReadCamera(NetReader& reader, bool initial, uint32_t mask) {
  if (initial || (mask & 0x4)) return reader.ReadQuat(Camera);
  // Having nothing to read counts as success; false is kept for a rotation that could not be read.
  return true;
}

MORKEL_REGISTER_COMPONENT(TestMover);
// State goes over the unreliable channel here, so an update may be lost. RpcPing names no channel
// of its own.
MORKEL_NET_TABLE(TestMover,
                 NetSync("Value", &TestMover::Value, &TestMover::OnValue),
                 NetStateChannel(kUnreliableChannel),
                 NetSendInterval(0),
                 NetRpc("RpcPing", &TestMover::RpcPing, "sequence"));

// Keeps each number in order of arrival, so gaps, repeats and swaps can be seen.
void TestMover::RpcPing(int32_t sequence) { pings.push_back(sequence); }

MORKEL_REGISTER_COMPONENT(TestWalker);
// Position and Heading are both marked as pose, but only Position is also marked OwnerMoves and
// has a hook. Health and Label are plain variables beside them.
MORKEL_NET_TABLE(TestWalker,
                 NetSync("Position", &TestWalker::Position, &TestWalker::OnPosition).Pose().OwnerMoves(),
                 NetSync("Heading", &TestWalker::Heading).Pose(),
                 NetSync("Health", &TestWalker::Health),
                 NetSync("Label", &TestWalker::Label));

MORKEL_REGISTER_COMPONENT(TestDoor);
MORKEL_NET_TABLE(TestDoor, NetSync("IsOpen", &TestDoor::IsOpen, &TestDoor::OnDoorOpen));

MORKEL_REGISTER_COMPONENT(TestManager);

}  // namespace morkel::test
