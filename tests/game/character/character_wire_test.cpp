// character_wire_test.cpp: the state bytes of the character core (after its damage manager's) and of the
// survival needs.
#include "game/character/character_living.h"
#include "game/character/character_system.h"

#include <gtest/gtest.h>

#include <vector>

namespace morkel::test {
namespace {

// Pins the exact bytes written for full states and masked updates, so a change to field order,
// number encoding or mask handling fails here before machines disagree on the format.
TEST(CharacterWire, StateBytesOfACharacterAndItsNeeds) {
  Runtime runtime({.name = "t", .captureLog = true, .echoLog = false});
  RuntimeScope scope(runtime);
  GameObject& object = runtime.CreateGameObject("Walker");
  auto& character = object.AddComponent<CharacterSystem>();
  character.HP = 100;
  character.Team = 2;
  character.NetID = 5;
  character.UserName = "A";
  character.LastHitByID = -1;
  character.CharacterKey = "k2";
  character.MovementIndex = 3;
  // These numbers are exact in binary floating point, so their bytes can be compared directly.
  character.positionSync = Vec3(1, -2, 0.5f);
  character.rotationYSync = 90;

  NetWriter full;
  WriteFullState(character, full, false);
  // Integers take seven bits per byte, low bits first, so the 32-bit -1 fills five bytes ending in
  // 0x0F. Floats are little-endian: 1 is 00 00 80 3F.
  EXPECT_EQ(full.Bytes(), (std::vector<uint8_t>{
                              0x64, 0x02, 0x05, 0x00, 0x01, 'A', 0xFF, 0xFF, 0xFF, 0xFF, 0x0F,  // damage manager
                              0x02, 'k', '2', 0x03,                                            // key, state
                              0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F,  // position
                              0x00, 0x00, 0xB4, 0x42}));                                               // heading
  NetWriter update;
  // 0x201 sets bits 0 and 9. As 513 it is written 0x81 (1 plus the continue bit), then 0x04, since
  // 4 * 128 + 1 = 513.
  WriteUpdate(character, update, 0x201);
  EXPECT_EQ(update.Bytes(), (std::vector<uint8_t>{0x81, 0x04, 0x64, 0x81, 0x04, 0x00, 0x00, 0xB4, 0x42}))
      << "each level writes the mask: HP, then the heading";
  NetWriter none;
  WriteUpdate(character, none, 0x01);
  EXPECT_EQ(none.Bytes(), (std::vector<uint8_t>{0x01, 0x64, 0x01})) << "the core's mask is written without its bits";

  auto& living = object.AddComponent<CharacterLiving>();
  living.Hungry = 80;
  // 200 exceeds seven bits and so needs two bytes: 72 + 128 = 0xC8, then 0x01.
  living.Water = 200;
  NetWriter needs;
  WriteFullState(living, needs);
  EXPECT_EQ(needs.Bytes(), (std::vector<uint8_t>{0x50, 0xC8, 0x01}));
  NetWriter needsUpdate;
  WriteUpdate(living, needsUpdate, 0x2);
  EXPECT_EQ(needsUpdate.Bytes(), (std::vector<uint8_t>{0x02, 0xC8, 0x01}));
}

}  // namespace
}  // namespace morkel::test
