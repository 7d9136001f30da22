// wire_test.cpp: the byte forms of the network layer, golden, and the reader's refusals.
#include "runtime/net/wire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace morkel::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Runs one write call against a fresh NetWriter and returns its bytes by value, since the writer
// dies with the call. Each golden row therefore starts from an empty buffer and cannot be shifted
// by the row before it.
Bytes Written(const std::function<void(NetWriter&)>& write) {
  NetWriter writer;
  write(writer);
  return writer.Bytes();
}

struct Golden {
  const char* what;
  std::function<void(NetWriter&)> write;
  Bytes bytes;
};

TEST(WireTest, EveryFormHasItsGoldenBytes) {
  // Packed integers go out seven bits at a time, lowest first, with 0x80 set on each byte that has
  // a successor: 300 is 2 * 128 + 44, so 0x2C with the flag gives 0xAC, then 0x02. Signed values
  // are packed as their 32-bit two's complement, which is why -1 takes five bytes. WriteByte packs
  // too, so 200 needs two bytes. Floats and hashes have a fixed width of four. The Quat
  // constructor takes w first, but the wire carries x, y, z, w, so Quat(1, 0, 0, 2) ends with z =
  // 2 and then w = 1.
  const Golden cases[] = {
      {"packed 0", [](NetWriter& w) { w.WritePacked(0); }, {0x00}},
      {"packed 127", [](NetWriter& w) { w.WritePacked(127); }, {0x7F}},
      {"packed 128", [](NetWriter& w) { w.WritePacked(128); }, {0x80, 0x01}},
      {"packed 300", [](NetWriter& w) { w.WritePacked(300); }, {0xAC, 0x02}},
      {"packed 16384", [](NetWriter& w) { w.WritePacked(16384); }, {0x80, 0x80, 0x01}},
      {"packed max", [](NetWriter& w) { w.WritePacked(0xFFFFFFFFu); }, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {"int -1", [](NetWriter& w) { w.WriteInt(-1); }, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {"int -2", [](NetWriter& w) { w.WriteInt(-2); }, {0xFE, 0xFF, 0xFF, 0xFF, 0x0F}},
      {"int 5", [](NetWriter& w) { w.WriteInt(5); }, {0x05}},
      {"byte 200", [](NetWriter& w) { w.WriteByte(200); }, {0xC8, 0x01}},
      {"bool", [](NetWriter& w) { w.WriteBool(true), w.WriteBool(false); }, {0x01, 0x00}},
      {"float 1", [](NetWriter& w) { w.WriteFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
      {"float -2.5", [](NetWriter& w) { w.WriteFloat(-2.5f); }, {0x00, 0x00, 0x20, 0xC0}},
      {"vec2", [](NetWriter& w) { w.WriteVec2({1, -2.5f}); }, {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0xC0}},
      {"vec3", [](NetWriter& w) { w.WriteVec3({0, 1, 2}); },
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40}},
      {"quat x y z w", [](NetWriter& w) { w.WriteQuat(Quat(1, 0, 0, 2)); },
       {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0x3F}},
      {"string", [](NetWriter& w) { w.WriteString("hi"); }, {0x02, 'h', 'i'}},
      {"empty string", [](NetWriter& w) { w.WriteString(""); }, {0x00}},
      {"string utf-8", [](NetWriter& w) { w.WriteString("\xC3\xA9"); }, {0x02, 0xC3, 0xA9}},
      {"net id", [](NetWriter& w) { w.WriteNetId(130); }, {0x82, 0x01}},
      {"hash of empty", [](NetWriter& w) { w.WriteHash(NameHash("")); }, {0xC5, 0x9D, 0x1C, 0x81}},
      {"hash of a", [](NetWriter& w) { w.WriteHash(NameHash("a")); }, {0x2C, 0x29, 0x0C, 0xE4}},
  };
  for (const Golden& golden : cases) {
    EXPECT_EQ(Written(golden.write), golden.bytes) << golden.what;
  }
  // PackedSize must agree with the lengths in the table above: one byte up to 127, two from 128,
  // five for the largest value.
  EXPECT_EQ(PackedSize(0), 1u);
  EXPECT_EQ(PackedSize(128), 2u);
  EXPECT_EQ(PackedSize(0xFFFFFFFFu), 5u);
}

TEST(WireTest, WhatIsWrittenReadsBackTheSame) {
  NetWriter writer;
  writer.WritePacked(123456789);
  // The lowest int32 has only its top bit set, so it exercises the fifth packed byte.
  writer.WriteInt(std::numeric_limits<int32_t>::min());
  writer.WriteByte(255);
  writer.WriteBool(true);
  writer.WriteFloat(-0.0f);
  writer.WriteFloat(std::numeric_limits<float>::infinity());
  writer.WriteVec3({1.5f, -7, 1e9f});
  writer.WriteQuat(Quat(0.5f, 0.5f, -0.5f, 0.5f));
  // The length prefix counts bytes, not characters: seven ASCII bytes and a three-byte character
  // make 10.
  writer.WriteString("Morkel \xE2\x82\xAC");
  writer.WriteNetId(0);

  NetReader reader(writer.View());
  uint32_t packed, netId;
  int32_t integer;
  uint8_t byte;
  bool flag;
  float zero, infinite;
  Vec3 vector;
  Quat rotation;
  std::string text;
  // The golden forms hold no type tags, so the reads must follow the order of the writes exactly.
  // The chain stops at the first failure and leaves later variables unset; ASSERT then ends the
  // test before they are compared.
  ASSERT_TRUE(reader.ReadPacked(packed) && reader.ReadInt(integer) && reader.ReadByte(byte) && reader.ReadBool(flag) &&
              reader.ReadFloat(zero) && reader.ReadFloat(infinite) && reader.ReadVec3(vector) &&
              reader.ReadQuat(rotation) && reader.ReadString(text) && reader.ReadNetId(netId));
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(packed, 123456789u);
  EXPECT_EQ(integer, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(byte, 255);
  EXPECT_TRUE(flag);
  // -0.0f compares equal to 0.0f, so only the sign bit shows that the float's bits survived.
  EXPECT_TRUE(std::signbit(zero));
  EXPECT_TRUE(std::isinf(infinite));
  EXPECT_EQ(vector, Vec3(1.5f, -7, 1e9f));
  EXPECT_EQ(rotation, Quat(0.5f, 0.5f, -0.5f, 0.5f));
  EXPECT_EQ(text, "Morkel \xE2\x82\xAC");
  EXPECT_EQ(netId, 0u);
}

struct Refusal {
  const char* what;
  Bytes bytes;
  std::function<bool(NetReader&)> read;
  // Compared as whole text, so rewording a message in the reader means changing it here too.
  const char* error;
};

TEST(WireTest, TheReaderRefusesBadFormsAndReadingPastTheEnd) {
  auto packed = [](NetReader& r) { uint32_t v; return r.ReadPacked(v); };
  auto byte = [](NetReader& r) { uint8_t v; return r.ReadByte(v); };
  auto flag = [](NetReader& r) { bool v; return r.ReadBool(v); };
  auto real = [](NetReader& r) { float v; return r.ReadFloat(v); };
  auto quat = [](NetReader& r) { Quat v; return r.ReadQuat(v); };
  auto text = [](NetReader& r) { std::string v; return r.ReadString(v); };
  // Passes a cap of 3 bytes, so the four-byte string below is refused for its length although all
  // its bytes are present.
  auto shortText = [](NetReader& r) { std::string v; return r.ReadString(v, 3); };
  auto netId = [](NetReader& r) { uint32_t v; return r.ReadNetId(v); };
  auto hash = [](NetReader& r) { uint32_t v; return r.ReadHash(v); };
  // Each row breaks one rule. In "bits above 32" the fifth byte may add only four bits (28 + 4 =
  // 32), and 0x1F holds five. "Overlong" spells 0 in two bytes where one does, so a value has a
  // single accepted form. 0x80, 0x02 is 256, one too many for a byte. The global cap row announces
  // 1 + 64 * 16384 = 1048577 bytes and supplies none, yet expects "string too long": the cap is
  // checked before the remaining bytes are. The UTF-8 rows cover a lead byte without its
  // continuation, an overlong form and an encoded surrogate.
  const Refusal cases[] = {
      {"empty packed", {}, packed, "past the end"},
      {"unfinished packed", {0x80}, packed, "past the end"},
      {"sixth byte", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, packed, "packed integer above 32 bits"},
      {"bits above 32", {0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, packed, "packed integer above 32 bits"},
      {"overlong", {0x80, 0x00}, packed, "overlong packed integer"},
      {"byte above 255", {0x80, 0x02}, byte, "byte out of range"},
      {"bool 2", {0x02}, flag, "bool neither 0 nor 1"},
      {"short float", {0x00, 0x00, 0x80}, real, "past the end"},
      {"short quaternion", Bytes(15, 0), quat, "past the end"},
      {"string longer than its bytes", {0x05, 'a', 'b'}, text, "past the end"},
      {"string over the cap", {0x04, 'a', 'b', 'c', 'd'}, shortText, "string too long"},
      {"string over the global cap", {0x81, 0x80, 0x40}, text, "string too long"},
      {"bad UTF-8", {0x02, 0xC3, 0x28}, text, "string not UTF-8"},
      {"overlong UTF-8", {0x02, 0xC0, 0xAF}, text, "string not UTF-8"},
      {"UTF-8 surrogate", {0x03, 0xED, 0xA0, 0x80}, text, "string not UTF-8"},
      {"net id -1", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, netId, "invalid network id"},
      {"short hash", {0x01, 0x02}, hash, "past the end"},
  };
  for (const Refusal& refusal : cases) {
    // A new reader for every row, because a failure sticks to the reader that met it.
    NetReader reader(refusal.bytes);
    EXPECT_FALSE(refusal.read(reader)) << refusal.what;
    EXPECT_FALSE(reader.Ok()) << refusal.what;
    ASSERT_NE(reader.Error(), nullptr) << refusal.what;
    EXPECT_STREQ(reader.Error(), refusal.error) << refusal.what;
  }
}

TEST(WireTest, AFailedReaderStaysFailedAndGivesEmptyValues) {
  const Bytes bytes = {0x01, 0x02};
  NetReader reader(bytes);
  // Starts nonzero so that the check below proves the failed read wrote a zero and did not just
  // leave the variable alone.
  float value = 7;
  EXPECT_FALSE(reader.ReadFloat(value));
  EXPECT_EQ(value, 0.0f);
  uint32_t next = 9;
  EXPECT_FALSE(reader.ReadPacked(next));  // the bytes are there, but the reader has failed
  EXPECT_EQ(next, 0u);
  // The first error is kept; the refused ReadPacked does not replace it.
  EXPECT_STREQ(reader.Error(), "past the end");
}

TEST(WireTest, BlocksAreBoundedReaders) {
  // The length 2 hands 0x05 and 0x06 to the block, and the outer reader continues at 0x07.
  const Bytes bytes = {0x02, 0x05, 0x06, 0x07};
  NetReader reader(bytes);
  uint32_t length;
  NetReader block;
  ASSERT_TRUE(reader.ReadPacked(length) && reader.ReadBlock(length, block));
  uint32_t a, b, c;
  EXPECT_TRUE(block.ReadPacked(a) && block.ReadPacked(b));
  EXPECT_FALSE(block.ReadPacked(c));  // the third byte belongs to the outer reader
  EXPECT_TRUE(reader.ReadPacked(c));
  EXPECT_EQ(c, 7u);
  NetReader tooLong;
  // The outer reader has no bytes left, so a block of 3 cannot be cut. The block handed out must
  // be failed as well, so a caller who misses the false result still reads nothing from it.
  EXPECT_FALSE(reader.ReadBlock(3, tooLong));
  EXPECT_FALSE(tooLong.Ok());
}

}  // namespace
}  // namespace morkel::test
