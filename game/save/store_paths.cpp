// store_paths.cpp: the dedicated host's default store file.
#include "game/save/store_paths.h"

#include "runtime/prefs/prefs.h"

#include <filesystem>

namespace morkel {

std::string DedicatedHostStorePath() {
  return (std::filesystem::path(PreferenceStore::DefaultPath()).parent_path() / "server.sqlite3").string();
}

}  // namespace morkel
