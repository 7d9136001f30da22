// nav_cache.cpp: the navigation mesh cache file: a header, the tile grid, the tiles, and a checksum.
//
// Layout, little-endian as written by this machine:
//   "MKNAVMSH"  8 bytes
//   version     u32 (kVersion)
//   key         u64 (the baked world's and settings' digest)
//   origin      3 x f32, tileWidth f32, tileHeight f32, maxTiles i32, maxPolys i32
//   tileCount   u32, then per tile: size u32 and that many bytes of Detour tile data
//   checksum    u64 (FNV-1a of everything before it)
#include "runtime/nav/nav_cache.h"

#include "runtime/core/log.h"

#include <DetourNavMesh.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace morkel {

namespace {

// Writes baked tiles as one run of bytes and reads them back. SaveNavCache and LoadNavCache go
// through the fields in the same order, with Put and Take, so a change to one needs the same
// change in the other and a new kVersion. Loading checks the magic and checksum over the whole
// file before it reads any field, then the version, key, grid and each tile's size and header; a
// mismatch gives nullopt without a log line.
constexpr char kMagic[8] = {'M', 'K', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kMaxTileBytes = 64u << 20;

// Appends the value's raw bytes, so T has to be a plain type without pointers or padding.
template <class T>
void Put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// Reads a value at `offset`, moving past it; false past the end.
template <class T>
bool Take(const std::string& in, size_t& offset, T& value) {
  // The offset is compared first so that the subtraction cannot wrap. A failed read leaves both
  // offset and value as they were.
  if (offset > in.size() || in.size() - offset < sizeof(T)) return false;
  std::memcpy(&value, in.data() + offset, sizeof(T));
  offset += sizeof(T);
  return true;
}

std::string Hex(uint64_t value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills from the last digit backward and keeps leading zeros, so the text has 16 digits for
  // every value: 255 ends in "ff" after fourteen zeros.
  for (int i = 15; i >= 0; --i, value >>= 4) text[i] = kDigits[value & 15];
  return text;
}

}  // namespace

std::string DefaultNavCacheFolder() {
  // A variable that is set but empty counts as unset.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/morkel";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/morkel";
  return "";
}

std::string NavCachePath(const std::string& folder, const std::string& levelName, const std::string& levelText) {
  return folder + "/navmesh-" + levelName + "-" + Hex(NavHashBytes(levelText.data(), levelText.size())) + ".bin";
}

std::optional<NavBakedTiles> LoadNavCache(const std::string& path, uint64_t key) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The size test comes first because bodySize below would wrap for a file shorter than a
  // checksum.
  if (in.size() < sizeof(kMagic) + sizeof(uint64_t) || std::memcmp(in.data(), kMagic, sizeof(kMagic)) != 0)
    return std::nullopt;
  const size_t bodySize = in.size() - sizeof(uint64_t);
  uint64_t checksum = 0;
  std::memcpy(&checksum, in.data() + bodySize, sizeof(checksum));
  if (checksum != NavHashBytes(in.data(), bodySize)) return std::nullopt;

  size_t offset = sizeof(kMagic);
  uint32_t version = 0, tileCount = 0;
  uint64_t savedKey = 0;
  NavBakedTiles tiles;
  if (!Take(in, offset, version) || version != kVersion || !Take(in, offset, savedKey) || savedKey != key)
    return std::nullopt;
  for (float& value : tiles.origin)
    if (!Take(in, offset, value)) return std::nullopt;
  if (!Take(in, offset, tiles.tileWidth) || !Take(in, offset, tiles.tileHeight) ||
      !Take(in, offset, tiles.maxTiles) || !Take(in, offset, tiles.maxPolys) || !Take(in, offset, tileCount))
    return std::nullopt;
  // Written as !(x > 0) so that NaN is refused along with zero and negative sizes.
  if (tileCount > static_cast<uint32_t>(tiles.maxTiles) || !(tiles.tileWidth > 0) || !(tiles.tileHeight > 0))
    return std::nullopt;
  for (uint32_t i = 0; i < tileCount; ++i) {
    uint32_t size = 0;
    if (!Take(in, offset, size) || size < sizeof(dtMeshHeader) || size > kMaxTileBytes || bodySize - offset < size)
      return std::nullopt;
    std::vector<unsigned char> tile(in.begin() + static_cast<std::ptrdiff_t>(offset),
                                    in.begin() + static_cast<std::ptrdiff_t>(offset + size));
    offset += size;
    dtMeshHeader header;
    // Copied into a local header, so the alignment of the tile's bytes does not matter.
    std::memcpy(&header, tile.data(), sizeof(header));
    if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION) return std::nullopt;
    tiles.tiles.push_back(std::move(tile));
  }
  // Bytes left over between the last tile and the checksum also make the file invalid.
  if (offset != bodySize) return std::nullopt;
  return tiles;
}

bool SaveNavCache(const std::string& path, uint64_t key, const NavBakedTiles& tiles) {
  // The length is given because kMagic has no terminating zero.
  std::string out(kMagic, sizeof(kMagic));
  Put(out, kVersion);
  Put(out, key);
  for (float value : tiles.origin) Put(out, value);
  Put(out, tiles.tileWidth);
  Put(out, tiles.tileHeight);
  Put(out, tiles.maxTiles);
  Put(out, tiles.maxPolys);
  Put(out, static_cast<uint32_t>(tiles.tiles.size()));
  for (const std::vector<unsigned char>& tile : tiles.tiles) {
    Put(out, static_cast<uint32_t>(tile.size()));
    out.append(reinterpret_cast<const char*>(tile.data()), tile.size());
  }
  // The hash is taken before its own bytes are appended, so this has to stay the last Put.
  Put(out, NavHashBytes(out.data(), out.size()));

  std::error_code error;
  const std::filesystem::path target(path);
  std::filesystem::create_directories(target.parent_path(), error);
  // The random suffix keeps two runs saving the same level from sharing a temporary file. It lies
  // beside the target, so the rename stays within one folder.
  const std::string temporary = path + ".tmp" + std::to_string(std::random_device{}());
  {
    // The inner block closes the stream before the file is renamed.
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file || !file.write(out.data(), static_cast<std::streamsize>(out.size()))) {
      LogWarning("Navigation mesh cache '" + path + "' couldn't be written");
      std::filesystem::remove(temporary, error);
      return false;
    }
  }
  std::filesystem::rename(temporary, target, error);
  if (error) {
    LogWarning("Navigation mesh cache '" + path + "' couldn't be written: " + error.message());
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

}  // namespace morkel
