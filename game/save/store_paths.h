// store_paths.h: where the dedicated host keeps its store by default: its own file beside the game's,
// so that a game and a host on one machine never share (or lock) one file.
#pragma once

#include <string>

namespace morkel {

// The folder of PreferenceStore::DefaultPath() with "server.sqlite3":
// $XDG_DATA_HOME/morkel/server.sqlite3 (or ~/.local/share/morkel/server.sqlite3).
std::string DedicatedHostStorePath();

}  // namespace morkel
