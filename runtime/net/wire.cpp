// wire.cpp: the writer and the bounds-checked reader of the network layer's byte forms.
#include "runtime/net/wire.h"

#include <bit>
#include <cassert>
#include <cstring>

namespace morkel {

// Decodes each character to check it, and accepts an empty text. The bytes C3 A9 have one extra
// byte: the lead gives 3, and 3 << 6 | 0x29 is 0xE9.
bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  const size_t size = text.size();
  while (i < size) {
    uint8_t lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    uint32_t code;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      code = lead & 0x07;
    } else {
      return false;
    }
    // The bytes left include the lead, so a character cut off at the end is caught before the loop
    // reads past it.
    if (size - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      uint8_t next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // The smallest code that needs each number of extra bytes. C0 80 decodes to 0, below 0x80, and
    // is refused, so a character has only one valid form.
    static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Surrogates are refused as well: ED A0 80 decodes to 0xD800.
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// ---------------- writer ----------------

size_t PackedSize(uint32_t value) {
  // Follows the same steps as WritePacked and must stay in line with it. 0 takes one byte, 300
  // two, the largest value five.
  size_t size = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++size;
  }
  return size;
}

// Seven bits a byte, lowest first, with the high bit set while more follow. 300 becomes AC 02.
void NetWriter::WritePacked(uint32_t value) {
  while (value >= 0x80) {
    bytes_.push_back(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  bytes_.push_back(static_cast<uint8_t>(value));
}

// Shifting out the bits, low byte first, gives the same bytes on any host. 1.0f is 00 00 80 3F.
void NetWriter::WriteFloat(float value) {
  uint32_t bits = std::bit_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<uint8_t>(bits >> shift));
}

void NetWriter::WriteVec2(Vec2 value) {
  WriteFloat(value.x);
  WriteFloat(value.y);
}

void NetWriter::WriteVec3(Vec3 value) {
  WriteFloat(value.x);
  WriteFloat(value.y);
  WriteFloat(value.z);
}

// w goes last on the wire although the Quat constructor takes it first; ReadQuat puts it back in
// front.
void NetWriter::WriteQuat(Quat value) {
  WriteFloat(value.x);
  WriteFloat(value.y);
  WriteFloat(value.z);
  WriteFloat(value.w);
}

// The length counts bytes, not characters. The assert is gone in release builds, and ReadString
// refuses anything longer than this limit.
void NetWriter::WriteString(std::string_view value) {
  assert(value.size() <= kMaxStringBytes && "string too long for the wire");
  WritePacked(static_cast<uint32_t>(value.size()));
  bytes_.insert(bytes_.end(), value.begin(), value.end());
}

void NetWriter::WriteNetId(uint32_t netId) {
  assert(netId != kInvalidNetId && "0xFFFFFFFF is never a network id");
  WritePacked(netId);
}

// Always four bytes. Packed, a hash of 2^28 or more would take five.
void NetWriter::WriteHash(uint32_t hash) {
  for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<uint8_t>(hash >> shift));
}

// ---------------- reader ----------------

bool NetReader::Take(size_t count, const uint8_t*& data) {
  if (!Ok()) return false;
  // Compared by subtraction, because position_ + count could overflow. position_ never passes the
  // size, so the difference cannot wrap.
  if (bytes_.size() - position_ < count) {
    Fail("past the end");
    return false;
  }
  // Points into the reader's own bytes without copying them, so it holds only as long as that
  // buffer does.
  data = bytes_.data() + position_;
  position_ += count;
  return true;
}

bool NetReader::ReadPacked(uint32_t& value) {
  value = 0;
  uint32_t result = 0;
  for (int index = 0; index < 5; ++index) {
    const uint8_t* byte;
    if (!Take(1, byte)) return false;
    // Four bytes have given 28 bits, so the fifth may add only four more and may not announce a
    // sixth.
    if (index == 4 && (*byte & 0xF0) != 0) {
      Fail("packed integer above 32 bits");
      return false;
    }
    result |= static_cast<uint32_t>(*byte & 0x7F) << (7 * index);
    if ((*byte & 0x80) == 0) {
      // A last byte of 0 adds nothing: 80 00 would be a second form of 0. Only a lone 00 is
      // accepted.
      if (index > 0 && *byte == 0) {
        Fail("overlong packed integer");
        return false;
      }
      value = result;
      return true;
    }
  }
  Fail("packed integer above 32 bits");
  return false;
}

// The bits are taken as they are, so -1 arrives as 0xFFFFFFFF and takes five bytes.
bool NetReader::ReadInt(int32_t& value) {
  uint32_t bits;
  bool ok = ReadPacked(bits);
  value = ok ? static_cast<int32_t>(bits) : 0;
  return ok;
}

// A byte travels packed, so values from 128 up take two bytes: 200 is C8 01.
bool NetReader::ReadByte(uint8_t& value) {
  value = 0;
  uint32_t wide;
  if (!ReadPacked(wide)) return false;
  if (wide > 0xFF) {
    Fail("byte out of range");
    return false;
  }
  value = static_cast<uint8_t>(wide);
  return true;
}

bool NetReader::ReadBool(bool& value) {
  value = false;
  const uint8_t* byte;
  if (!Take(1, byte)) return false;
  if (*byte > 1) {
    Fail("bool neither 0 nor 1");
    return false;
  }
  value = *byte == 1;
  return true;
}

bool NetReader::ReadFloat(float& value) {
  value = 0;
  const uint8_t* data;
  if (!Take(4, data)) return false;
  uint32_t bits = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
  value = std::bit_cast<float>(bits);
  return true;
}

bool NetReader::ReadVec2(Vec2& value) {
  value = Vec2(0, 0);
  // Read into locals first, so a failure halfway leaves the zero value and not a partly filled
  // one.
  float x, y;
  if (!(ReadFloat(x) && ReadFloat(y))) return false;
  value = Vec2(x, y);
  return true;
}

bool NetReader::ReadVec3(Vec3& value) {
  value = Vec3(0, 0, 0);
  float x, y, z;
  if (!(ReadFloat(x) && ReadFloat(y) && ReadFloat(z))) return false;
  value = Vec3(x, y, z);
  return true;
}

bool NetReader::ReadQuat(Quat& value) {
  // A failed read leaves the identity rotation, not four zeros.
  value = Quat(1, 0, 0, 0);
  float x, y, z, w;
  if (!(ReadFloat(x) && ReadFloat(y) && ReadFloat(z) && ReadFloat(w))) return false;
  value = Quat(w, x, y, z);
  return true;
}

bool NetReader::ReadString(std::string& value, size_t maxBytes) {
  value.clear();
  uint32_t length;
  if (!ReadPacked(length)) return false;
  // Checked before any bytes are taken. The caller's limit can only tighten the general one.
  if (length > maxBytes || length > kMaxStringBytes) {
    Fail("string too long");
    return false;
  }
  const uint8_t* data;
  if (!Take(length, data)) return false;
  std::string_view text(reinterpret_cast<const char*>(data), length);
  if (!IsValidUtf8(text)) {
    Fail("string not UTF-8");
    return false;
  }
  value.assign(text);
  return true;
}

bool NetReader::ReadNetId(uint32_t& netId) {
  if (!ReadPacked(netId)) return false;
  if (netId == kInvalidNetId) {
    // ReadPacked has already stored the invalid id, so it is reset. An id of 0 is passed on, and
    // the caller decides whether it is allowed.
    netId = 0;
    Fail("invalid network id");
    return false;
  }
  return true;
}

bool NetReader::ReadHash(uint32_t& hash) {
  hash = 0;
  const uint8_t* data;
  if (!Take(4, data)) return false;
  hash = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
  return true;
}

bool NetReader::ReadU16(uint16_t& value) {
  value = 0;
  const uint8_t* data;
  if (!Take(2, data)) return false;
  value = static_cast<uint16_t>(data[0] | data[1] << 8);
  return true;
}

// The outer reader moves past the whole block at once, however much of it is read later. If the
// block does not fit, both readers end up failed, so reading on from either gives nothing.
bool NetReader::ReadBlock(size_t count, NetReader& block) {
  const uint8_t* data;
  if (!Take(count, data)) {
    block = NetReader();
    block.Fail("past the end");
    return false;
  }
  block = NetReader(std::span<const uint8_t>(data, count));
  return true;
}

}  // namespace morkel
