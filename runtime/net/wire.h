// wire.h: the byte forms of everything the network layer sends: the writer, the bounds-checked reader
// and the hash that names messages. One form per kind of value, for every class:
//
//   packed uint32  7 bits per byte, lowest group first; the top bit of a byte says another byte
//                  follows. 1 to 5 bytes: 0 -> 00, 127 -> 7F, 128 -> 80 01, 300 -> AC 02,
//                  0xFFFFFFFF -> FF FF FF FF 0F. The reader refuses a sixth byte, bits above the 32nd and
//                  overlong forms (a final 00 after the first byte), so every value has exactly one form.
//   int32          its two's-complement pattern as a packed uint32: -1 -> FF FF FF FF 0F.
//   byte           a packed uint32 in 0..255 (1 or 2 bytes): 200 -> C8 01.
//   bool           one byte, 00 or 01; anything else is refused.
//   float          4 bytes, IEEE-754 binary32, little-endian: 1.0 -> 00 00 80 3F.
//   Vec2, Vec3     their floats in the order x, y(, z).
//   Quat           four floats in the order x, y, z, w.
//   string         the byte length as a packed uint32, then that many bytes of UTF-8, no terminator:
//                  "hi" -> 02 68 69. The reader refuses a length above its cap (kMaxStringBytes unless
//                  the message's table asks for less) and bytes that are not well-formed UTF-8.
//   network id     a packed uint32; 0 means no object; 0xFFFFFFFF is never an id and is refused.
//   name hash      4 bytes little-endian: FNV-1a 32-bit over the name's bytes ("" -> C5 9D 1C 81).
//
// Reading past the end, or any refused form, fails the reader: every later read fails too and
// returns an empty value, so a message is decoded in full and then checked once with Ok().
#pragma once

#include "runtime/math/math.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morkel {

inline constexpr uint32_t kInvalidNetId = 0xFFFFFFFFu;
inline constexpr size_t kMaxStringBytes = 1u << 20;

// FNV-1a 32-bit: the name of a command, RPC or target RPC on the wire.
constexpr uint32_t NameHash(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (char c : name) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

class NetWriter {
 public:
  void WritePacked(uint32_t value);
  void WriteInt(int32_t value) { WritePacked(static_cast<uint32_t>(value)); }
  void WriteByte(uint8_t value) { WritePacked(value); }
  void WriteBool(bool value) { bytes_.push_back(value ? 1 : 0); }
  void WriteFloat(float value);
  void WriteVec2(Vec2 value);
  void WriteVec3(Vec3 value);
  void WriteQuat(Quat value);
  void WriteString(std::string_view value);
  // An id of a networked object; 0 for none. Asserts that it is not 0xFFFFFFFF.
  void WriteNetId(uint32_t netId);
  void WriteHash(uint32_t hash);
  void WriteU16(uint16_t value) {  // two bytes, low first
    bytes_.push_back(static_cast<uint8_t>(value));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
  }
  void WriteRaw(std::span<const uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::span<const uint8_t> View() const { return bytes_; }
  size_t Size() const { return bytes_.size(); }
  void Clear() { bytes_.clear(); }

 private:
  std::vector<uint8_t> bytes_;
};

// Number of bytes WritePacked(value) writes.
size_t PackedSize(uint32_t value);

class NetReader {
 public:
  NetReader() = default;
  explicit NetReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // Each read returns false (and leaves `value` empty) once the reader has failed.
  bool ReadPacked(uint32_t& value);
  bool ReadInt(int32_t& value);
  bool ReadByte(uint8_t& value);
  bool ReadBool(bool& value);
  bool ReadFloat(float& value);
  bool ReadVec2(Vec2& value);
  bool ReadVec3(Vec3& value);
  bool ReadQuat(Quat& value);
  bool ReadString(std::string& value, size_t maxBytes = kMaxStringBytes);
  bool ReadNetId(uint32_t& netId);
  bool ReadHash(uint32_t& hash);
  bool ReadU16(uint16_t& value);
  // The next `count` bytes as their own reader (a length-prefixed block).
  bool ReadBlock(size_t count, NetReader& block);

  bool Ok() const { return error_ == nullptr; }
  // Why the reader failed ("past the end", "overlong packed integer"...); nullptr while it is fine.
  const char* Error() const { return error_; }
  void Fail(const char* why) {
    if (!error_) error_ = why;
  }
  bool AtEnd() const { return position_ == bytes_.size(); }
  size_t Remaining() const { return bytes_.size() - position_; }
  size_t Position() const { return position_; }

 private:
  bool Take(size_t count, const uint8_t*& data);

  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
  const char* error_ = nullptr;
};

}  // namespace morkel
