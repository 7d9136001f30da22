// net_class_test.cpp: the class tables: bits across levels, setters and dirty bits, the golden bytes
// of a sample class's full state and updates, and the limits checked on a call's parameters.
#include "tests/runtime/net/net_test_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace morkel::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Holds one machine with a TestCharacter on it. The order of the members matters: they are built
// from top to bottom, so the scope is entered before the character is created, and they are
// destroyed in reverse, so the scope is left before the runtime goes.
class NetClassTest : public ::testing::Test {
 protected:
  Runtime runtime{{.name = "t", .captureLog = true, .echoLog = false}};
  RuntimeScope scope{runtime};
  TestCharacter& character = runtime.CreateGameObject("Character").AddComponent<TestCharacter>();
};

TEST_F(NetClassTest, BitsContinueAcrossClassLevelsInDeclarationOrder) {
  const NetClass& table = TestCharacter::StaticNetClass();
  // Four variables of TestDamage and three of TestCharacter. The camera block declared with
  // NetState takes no bit of its own.
  EXPECT_EQ(table.BitCount(), 7);
  ASSERT_EQ(table.StateLevels().size(), 2u);
  EXPECT_STREQ(table.StateLevels()[0]->ClassName(), "TestDamage");
  std::vector<std::pair<std::string, int>> bits;
  for (const NetClass* level : table.StateLevels())
    for (const SyncEntry& var : level->OwnVars()) bits.emplace_back(var.name, var.bit);
  EXPECT_EQ(bits, (std::vector<std::pair<std::string, int>>{
                      {"HP", 0}, {"Team", 1}, {"UserName", 2}, {"Secret", 3}, {"Position", 4}, {"Heading", 5}, {"Target", 6}}));
  // Secret is the only owner-only variable and has bit 3, and 1 << 3 is 8.
  EXPECT_EQ(table.OwnerOnlyMask(), 0x8u);
  // Calls of the base level are found through the derived table, by hash.
  ASSERT_NE(table.FindCall(NameHash("CmdHit")), nullptr);
  EXPECT_EQ(table.FindCall(NameHash("CmdHit"))->kind, CallKind::Command);
  EXPECT_EQ(table.FindCall(NameHash("RpcSay"))->channel, 2);
  EXPECT_EQ(table.FindCall(NameHash("cmdhit")), nullptr);  // names are case-sensitive
  // A class without a table of its own has its base's; a separate component counts from bit 0.
  EXPECT_EQ(TestMover::StaticNetClass().BitCount(), 1);
  EXPECT_EQ(TestMover::StaticNetClass().StateChannel(), 1);
}

TEST_F(NetClassTest, ASetterMarksItsBitOnlyWhenTheValueChanges) {
  // These equal the values a new character already holds, so neither setter may mark a bit.
  character.SetHP(100);
  character.SetPosition({0, 0, 0});
  EXPECT_EQ(character.DirtyMask(), 0u);
  character.SetHP(90);
  character.SetHeading(0.5f);
  // Bit 0 for HP and bit 5 for Heading: 0x01 + 0x20.
  EXPECT_EQ(character.DirtyMask(), 0x21u);
  EXPECT_EQ(character.HP, 90);
  character.ClearDirtyBits();
  character.SetHeading(0.5f);
  EXPECT_EQ(character.DirtyMask(), 0u);
  // Outside a session no hook runs in the setter.
  EXPECT_TRUE(character.events.lines.empty());
}

TEST_F(NetClassTest, FullStateAndUpdatesHaveTheGoldenBytesOfTheirClassLevels) {
  // Writing the fields directly goes round the setters and marks nothing dirty, so the masks for
  // the updates below are passed by hand.
  character.HP = 90;
  character.Team = 2;
  character.UserName = "Al";
  character.Secret = "pw";
  character.Position = {1, 0, 0};
  character.Heading = 0.5f;
  // Floats travel as four bytes with the lowest first: 1.0 is 0x3F800000 and 0.5 is 0x3F000000.
  const Bytes one = {0x00, 0x00, 0x80, 0x3F};
  const Bytes half = {0x00, 0x00, 0x00, 0x3F};
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const Bytes zeros4(4, 0);
  // The camera's starting rotation as it is sent: three zero components, then the one.
  const Bytes identity = join({zeros4, zeros4, zeros4, one});

  NetWriter full;
  WriteFullState(character, full, true);
  // A full state has no mask. HP 90 is 0x5A and Team is 2, then each string follows its length.
  // The character level adds three floats of position, the heading, a zero byte for the null
  // Target and the camera.
  EXPECT_EQ(full.Bytes(), join({{0x5A, 0x02, 0x02, 'A', 'l', 0x02, 'p', 'w'}, one, zeros4, zeros4, half, {0x00}, identity}));

  NetWriter forOthers;
  // The secret keeps its place as a length of 0, so a reader still finds the fields after it where
  // it expects them.
  WriteFullState(character, forOthers, false);  // the owner-only secret as an empty string
  EXPECT_EQ(forOthers.Bytes(), join({{0x5A, 0x02, 0x02, 'A', 'l', 0x00}, one, zeros4, zeros4, half, {0x00}, identity}));

  NetWriter update;
  WriteUpdate(character, update, 0x21);
  // The base level writes the mask and HP, then the character level writes the same mask again and
  // the heading.
  EXPECT_EQ(update.Bytes(), join({{0x21, 0x5A}, {0x21}, half}));

  // Bit 2 also carries the character level's own camera block.
  NetWriter named;
  WriteUpdate(character, named, 0x4);
  EXPECT_EQ(named.Bytes(), join({{0x04, 0x02, 'A', 'l'}, {0x04}, identity}));

  // Every level writes the mask, even when none of its bits is set.
  NetWriter teamOnly;
  WriteUpdate(character, teamOnly, 0x2);
  // Three equal bytes with different meanings: the base level's mask, the value of Team, and the
  // character level's mask with nothing after it.
  EXPECT_EQ(teamOnly.Bytes(), (Bytes{0x02, 0x02, 0x02}));
}

TEST_F(NetClassTest, ReadersStoreFullStateQuietlyAndPassUpdatesToTheHooks) {
  character.HP = 90;
  character.UserName = "Al";
  character.Heading = 0.5f;
  NetWriter full, update;
  WriteFullState(character, full);
  character.HP = 75;
  WriteUpdate(character, update, 0x1);

  TestCharacter& copy = runtime.CreateGameObject("Copy").AddComponent<TestCharacter>();
  DecodeContext context;
  NetReader fullReader(full.View());
  ASSERT_TRUE(ReadFullState(copy, fullReader, context));
  // Reaching the end exactly shows that reader and writer agree on the size of each field, the
  // camera included.
  EXPECT_TRUE(fullReader.AtEnd());
  EXPECT_EQ(copy.HP, 90);
  EXPECT_EQ(copy.UserName, "Al");
  // HP has a hook, but a full state stores its value without calling it.
  EXPECT_TRUE(copy.events.lines.empty());

  NetReader updateReader(update.View());
  ASSERT_TRUE(ReadUpdate(copy, updateReader, context));
  // The hook logs HP before storing the new value, so the line shows that the field still held 90
  // when the hook ran.
  EXPECT_EQ(copy.events.lines, (std::vector<std::string>{"OnHPChanged 90 -> 75"}));
  EXPECT_EQ(copy.HP, 75);

  // The state ends with a four-byte float, so cutting three bytes breaks the last component of the
  // camera. The failure therefore has to come up from the character level's own reader.
  const Bytes truncated(full.Bytes().begin(), full.Bytes().end() - 3);
  NetReader shortReader(truncated);
  EXPECT_FALSE(ReadFullState(copy, shortReader, context));
}

// Runs a call's table entry on crafted parameter bytes.
struct ArgCase {
  const char* what;
  const char* call;
  std::function<void(NetWriter&)> write;
  bool accepted;
  // The exact text expected from the table entry, a parameter name and a reason for most refusals;
  // empty when the call is accepted.
  const char* why;
};

TEST_F(NetClassTest, ParametersAreCheckedAgainstTheirDeclaredLimits) {
  // NaN compares false with any bound, so a plain "less than 0" test would let it pass; it has a
  // case of its own for that reason.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Writes CmdShoot's parameters in their declared order with a fixed direction. The seed is a
  // 32-bit value here so that a case can send 256, which the method's uint8_t cannot hold. The
  // returned lambda copies its values because it outlives this call.
  auto shot = [](Vec3 origin, float distance, uint32_t seed) {
    return [=](NetWriter& w) {
      w.WriteVec3(origin);
      w.WriteVec3({0, 0, 1});
      w.WriteFloat(distance);
      w.WritePacked(seed);
    };
  };
  // The table declares only a lower limit on distance for CmdShoot. The refusals of the far origin
  // and the large seed come from checks that apply without being declared.
  const ArgCase cases[] = {
      {"a good shot", "CmdShoot", shot({1, 2, 3}, 50, 7), true, ""},
      {"distance below 0", "CmdShoot", shot({1, 2, 3}, -1, 7), false, "distance: value out of range"},
      {"NaN distance", "CmdShoot", shot({1, 2, 3}, nan, 7), false, "distance: value out of range"},
      {"origin beyond the world", "CmdShoot", shot({1, 200000, 3}, 5, 7), false, "origin: value out of range"},
      {"seed above a byte", "CmdShoot", shot({1, 2, 3}, 5, 256), false, "seed: byte out of range"},
      {"truncated", "CmdShoot", [](NetWriter& w) { w.WriteVec3({1, 2, 3}); }, false, "direction: past the end"},
      {"a byte too many", "CmdShoot",
       [&](NetWriter& w) {
         // The shot itself is valid and complete, so only the extra byte can cause the refusal.
         shot({1, 2, 3}, 5, 7)(w);
         w.WriteBool(true);
       },
       false, "bytes after the last parameter"},
      {"sixteen bytes", "CmdSay", [](NetWriter& w) { w.WriteString("0123456789abcdef"); }, true, ""},
      {"seventeen bytes", "CmdSay", [](NetWriter& w) { w.WriteString("0123456789abcdefg"); }, false,
       "text: string too long"},
      {"damage in range", "CmdHit", [](NetWriter& w) { w.WriteInt(255); }, true, ""},
      {"damage above its range", "CmdHit", [](NetWriter& w) { w.WriteInt(256); }, false, "damage: value out of range"},
      {"negative damage", "CmdHit", [](NetWriter& w) { w.WriteInt(-1); }, false, "damage: value out of range"},
  };
  DecodeContext context;
  for (const ArgCase& test : cases) {
    // CmdHit belongs to the base class, but the derived table finds it too, so one lookup serves
    // all the cases.
    const CallEntry* entry = TestCharacter::StaticNetClass().FindCall(NameHash(test.call));
    ASSERT_NE(entry, nullptr);
    NetWriter writer;
    test.write(writer);
    NetReader reader(writer.View());
    std::string why;
    // One character serves every case, so a line left by an accepted call would make the next
    // refused case fail.
    character.events.lines.clear();
    EXPECT_EQ(entry->invoke(character, reader, *entry, context, why), test.accepted) << test.what;
    EXPECT_EQ(why, test.why) << test.what;
    EXPECT_EQ(character.events.lines.empty(), !test.accepted) << test.what << ": the body runs only when accepted";
  }
}

}  // namespace
}  // namespace morkel::test
