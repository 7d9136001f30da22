// saves_command.h: `morkel saves list|show|export|delete`, the roster and saved records of a store
// file for a player or an operator.
//
//   morkel saves [--prefs FILE] [--server] [--json] list          the user ID, players, roster, records
//   morkel saves [--prefs FILE] [--server] [--json] show [KEY]    every field of the records (of KEY)
//   morkel saves [--prefs FILE] [--server] export                 everything, as JSON
//   morkel saves [--prefs FILE] [--server] delete KEY             the roster entry KEY, its two keys
//                                                                 and every record of that character
// --server reads the dedicated host's store instead of the game's. Every command but delete opens the
// store read-only: no schema is made and a damaged file is reported and left where it is. delete
// refuses while a game or host has the store open. Exit status: 0 done, 64 bad arguments, 65 a
// damaged or unreadable store, 66 no such store or key, 75 the store is in use.
#pragma once

namespace morkel {

// `argv[0]` is "saves".
int RunSavesCommand(int argc, char** argv);

}  // namespace morkel
