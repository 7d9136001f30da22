// nav_cache.h: baked navigation meshes kept between runs in the user's cache folder, one file per level
// keyed by the hash of the level file; inside, a key of the baked world and settings, and a checksum.
// A file that is damaged, of another version or baked from another world is ignored (and replaced by the
// next save). The cache is never needed: every miss bakes again.
#pragma once

#include "runtime/nav/nav_bake.h"

#include <cstdint>
#include <optional>
#include <string>

namespace morkel {

// $XDG_CACHE_HOME/morkel, else $HOME/.cache/morkel; empty when neither is set.
std::string DefaultNavCacheFolder();

// The cache file of the level `levelName` whose file holds `levelText`, in `folder`.
std::string NavCachePath(const std::string& folder, const std::string& levelName, const std::string& levelText);

// The tiles saved at `path` under `key`; nothing when the file is missing, damaged or of another key.
std::optional<NavBakedTiles> LoadNavCache(const std::string& path, uint64_t key);
// Writes the tiles (through a temporary file renamed into place, so a reader never sees half a file).
// False (logged) when the folder cannot be made or the file cannot be written.
bool SaveNavCache(const std::string& path, uint64_t key, const NavBakedTiles& tiles);

}  // namespace morkel
