// saves_command.cpp: `morkel saves`: reading a store file straight through SQLite (read-only but for
// delete) and printing its roster and records as text or JSON.
#include "apps/morkel/saves_command.h"

#include "game/save/player_save_data.h"
#include "game/save/store_paths.h"
#include "runtime/core/script_text.h"
#include "runtime/prefs/prefs.h"

#include <CLI/CLI.hpp>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace morkel {

namespace {

// Lists, exports and deletes the characters and saved records of a SQLite store from the command
// line. The rows are loaded whole into a sorted map, a roster of characters and records is
// assembled from their key names, and that roster is printed as text or JSON. Deleting takes its
// own path: it opens the file for writing, then reads, edits and commits inside one exclusive
// transaction. Failures are reported on standard error, and these exit codes tell the caller which
// kind occurred.
constexpr int kDone = 0, kUsage = 64, kDamaged = 65, kMissing = 66, kInUse = 75;
constexpr int kSchemaVersion = 1;

using Value = std::variant<std::string, int64_t, double>;
using Rows = std::map<std::string, Value>;

// A missing key and a value of another type both give the empty text, so a caller that must tell
// absence from emptiness has to ask `rows.count`.
std::string Text(const Rows& rows, const std::string& key) {
  auto found = rows.find(key);
  const auto* text = found == rows.end() ? nullptr : std::get_if<std::string>(&found->second);
  return text ? *text : std::string();
}

// Only a stored integer counts; a real number or text under the key gives 0, as a missing key
// does.
int64_t Int(const Rows& rows, const std::string& key) {
  auto found = rows.find(key);
  const auto* value = found == rows.end() ? nullptr : std::get_if<int64_t>(&found->second);
  return value ? *value : 0;
}

// One open store file.
class StoreFile {
 public:
  // The handle is closed even after a failed open, because SQLite usually hands one back with the
  // error. Statements must be finalized before this point, or the close is refused.
  ~StoreFile() {
    if (db_) sqlite3_close(db_);
  }
  // Opens without creating; `writable` only for delete. The empty text, or why the file is unreadable
  // (`damaged` tells a file that is not a store from one that cannot be opened).
  std::string Open(const std::string& path, bool writable, bool& damaged) {
    damaged = false;
    // The URI flag lets the listing commands pass a "file:" address with its own read-only mode,
    // while delete passes a plain path.
    int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_URI;
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) return sqlite3_errstr(rc);
    // A reader does not checkpoint a write-ahead log when it closes, so looking at a store does
    // not rewrite its main file.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, writable ? 0 : 1, nullptr);
    // A reader waits up to two seconds for a lock to clear; a writer gives up at once, so delete
    // can report a store in use without delay.
    sqlite3_busy_timeout(db_, writable ? 0 : 2000);
    // Assumed damaged from here until the version check passes. SQLite does not read the file's
    // content on opening, so the query below is the first step that notices a file that is no
    // database.
    damaged = true;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &statement, nullptr) != SQLITE_OK ||
        sqlite3_step(statement) != SQLITE_ROW) {
      // The message is copied before the statement is finalized, since later SQLite calls may
      // replace it.
      std::string reason = sqlite3_errmsg(db_);
      sqlite3_finalize(statement);
      // A lock held by another program says nothing about the file's content, so it does not count
      // as damage.
      damaged = sqlite3_errcode(db_) != SQLITE_BUSY;
      return reason;
    }
    int version = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    if (version != kSchemaVersion) return "not a preference store of version 1 (version " + std::to_string(version) + ")";
    damaged = false;
    return std::string();
  }
  // Every row; the empty text or the reason it cannot be read.
  std::string Read(Rows& rows) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &statement, nullptr) != SQLITE_OK)
      return sqlite3_errmsg(db_);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      std::string key(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
      // The type is taken before any text conversion, which could change what SQLite reports.
      // Integers and reals keep their type for the lookups by type; everything else is stored as
      // text, with null as the empty string.
      switch (sqlite3_column_type(statement, 1)) {
        case SQLITE_INTEGER: rows[key] = static_cast<int64_t>(sqlite3_column_int64(statement, 1)); break;
        case SQLITE_FLOAT: rows[key] = sqlite3_column_double(statement, 1); break;
        default: {
          const unsigned char* text = sqlite3_column_text(statement, 1);
          // The length comes from the byte count, asked for after the text so that it measures
          // that form; embedded zero bytes are kept.
          rows[key] = std::string(text ? reinterpret_cast<const char*>(text) : "",
                                  static_cast<size_t>(sqlite3_column_bytes(statement, 1)));
        }
      }
    }
    sqlite3_finalize(statement);
    // The loop also ends on an error, so only SQLITE_DONE means every row was read. After a
    // failure `rows` holds just the part read so far.
    return rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db_);
  }
  int Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
  // Deletes `keys` and writes "CHARACTERS" in the transaction that is open.
  bool Apply(const std::vector<std::string>& keys, const std::string& characters) {
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* put = nullptr;
    bool ok = sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &remove, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db_, "UPDATE prefs SET value = ?1 WHERE key = 'CHARACTERS'", -1, &put, nullptr) ==
                  SQLITE_OK;
    for (size_t i = 0; ok && i < keys.size(); ++i) {
      // The reset at the end of each pass is what allows the next key to be bound to the same
      // statement. A key without a row still ends in SQLITE_DONE, so absent keys do no harm.
      sqlite3_bind_text(remove, 1, keys[i].c_str(), static_cast<int>(keys[i].size()), SQLITE_TRANSIENT);
      ok = sqlite3_step(remove) == SQLITE_DONE;
      sqlite3_reset(remove);
    }
    if (ok) {
      sqlite3_bind_text(put, 1, characters.c_str(), static_cast<int>(characters.size()), SQLITE_TRANSIENT);
      ok = sqlite3_step(put) == SQLITE_DONE;
    }
    // Finalizing a null statement does nothing, so this also holds when either prepare failed.
    sqlite3_finalize(remove);
    sqlite3_finalize(put);
    return ok;
  }
  const char* Error() const { return sqlite3_errmsg(db_); }

 private:
  sqlite3* db_ = nullptr;
};

// One saved player state, spread over several rows whose keys share a suffix behind different
// prefixes.
struct Record {
  std::string suffix;
  PlayerSaveData data;
  int missingKeys = 0;
};

struct Roster {
  std::string uid, players;
  std::vector<std::string> listed;  // the keys of "CHARACTERS", in order
  // Holds just the listed keys that also have a name row, so it can be shorter than `listed`.
  std::vector<CharacterSaveData> characters;
  std::vector<Record> records;
};

Roster ReadRoster(const Rows& rows) {
  Roster roster;
  roster.uid = Text(rows, kUidKey);
  roster.players = Text(rows, kPlayersKey);
  const std::string listed = Text(rows, kCharactersKey);
  for (std::string_view key : script_text::SplitAt(listed, ',')) {
    // Empty pieces are skipped, so a list with a leading comma, as delete writes it, reads back
    // the same: ",A,C" gives A and C.
    if (key.empty()) continue;
    roster.listed.emplace_back(key);
    std::string name = Text(rows, kCharacterNamePrefix + std::string(key));
    if (!rows.count(kCharacterNamePrefix + std::string(key))) continue;
    roster.characters.push_back(
        {name, std::string(key), static_cast<int32_t>(Int(rows, kCharacterIndexPrefix + std::string(key)))});
  }
  for (const auto& [key, value] : rows) {
    // The search is limited to position 0, so the key must start with the prefix. That row alone
    // makes a record known: leftovers under the other prefixes are not reported without it.
    if (key.rfind("PLAYER_", 0) != 0) continue;
    Record record;
    record.suffix = key.substr(7);
    const std::string& s = record.suffix;
    // Counts the absent rows here, because the lookups below turn them into empty texts and zeros
    // that look like stored values.
    for (const RecordKey& part : kRecordKeys) record.missingKeys += rows.count(part.prefix + s) ? 0 : 1;
    PlayerSaveData& d = record.data;
    d.UID = Text(rows, "PLAYER_" + s);
    d.PlayerName = Text(rows, "NAME_" + s);
    d.CharacterKey = Text(rows, "CHARACTERKEY_" + s);
    d.ItemData = Text(rows, "ITEM_" + s);
    d.EquipData = Text(rows, "EQUIP_" + s);
    d.FPSItemIndex = static_cast<int32_t>(Int(rows, "FPSINDEX" + s));
    d.Position = Text(rows, "POS" + s);
    d.LevelName = Text(rows, "LEVELNAME" + s);
    d.Food = static_cast<uint8_t>(Int(rows, "FOOD" + s));
    d.Water = static_cast<uint8_t>(Int(rows, "WATER" + s));
    d.Health = static_cast<uint8_t>(Int(rows, "HEALTH" + s));
    roster.records.push_back(std::move(record));
  }
  return roster;
}

// A record of character `key`: it names the key, or its suffix carries it between two "_".
bool OfCharacter(const Record& record, const std::string& key) {
  // The underscores on both sides keep short keys apart: key 7 matches the suffix "A_7_B" but not
  // "A_17_B".
  return record.data.CharacterKey == key || record.suffix.find("_" + key + "_") != std::string::npos;
}

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string RecordJson(const Record& r, const std::string& indent) {
  const PlayerSaveData& d = r.data;
  return indent + "{\"suffix\": " + Json(r.suffix) + ", \"complete\": " + (r.missingKeys ? "false" : "true") +
         ", \"uid\": " + Json(d.UID) + ", \"name\": " + Json(d.PlayerName) + ", \"characterKey\": " +
         Json(d.CharacterKey) + ", \"level\": " + Json(d.LevelName) + ", \"position\": " + Json(d.Position) +
         ", \"health\": " + std::to_string(d.Health) + ", \"food\": " + std::to_string(d.Food) +
         ", \"water\": " + std::to_string(d.Water) + ", \"heldSlot\": " + std::to_string(d.FPSItemIndex) +
         ", \"items\": " + Json(d.ItemData) + ", \"equipment\": " + Json(d.EquipData) + ", \"saveText\": " +
         Json(SaveText(d)) + "}";
}

// Joins the whole document in one string and writes it once. `records` may be a selection, while
// the players and characters are those of the full roster.
void PrintJson(const std::string& path, const Roster& roster, const std::vector<const Record*>& records) {
  std::string out = "{\n  \"store\": " + Json(path) + ",\n  \"uid\": " + Json(roster.uid) + ",\n  \"players\": [";
  bool first = true;
  for (std::string_view player : script_text::SplitAt(roster.players, ',')) {
    if (player.empty()) continue;
    out += (first ? "" : ", ") + Json(std::string(player));
    first = false;
  }
  out += "],\n  \"listed\": [";
  for (size_t i = 0; i < roster.listed.size(); ++i) out += (i ? ", " : "") + Json(roster.listed[i]);
  out += "],\n  \"characters\": [";
  for (size_t i = 0; i < roster.characters.size(); ++i) {
    const CharacterSaveData& c = roster.characters[i];
    out += std::string(i ? "," : "") + "\n    {\"key\": " + Json(c.CharacterKey) + ", \"name\": " +
           Json(c.PlayerName) + ", \"model\": " + std::to_string(c.CharacterIndex) + "}";
  }
  // The line break before the bracket is added only after entries, so an empty list prints as [].
  out += std::string(roster.characters.empty() ? "" : "\n  ") + "],\n  \"records\": [";
  for (size_t i = 0; i < records.size(); ++i) out += std::string(i ? "," : "") + "\n" + RecordJson(*records[i], "    ");
  out += std::string(records.empty() ? "" : "\n  ") + "]\n}\n";
  std::fputs(out.c_str(), stdout);
}

void PrintText(const std::string& path, const Roster& roster, const std::vector<const Record*>& records, bool full) {
  std::printf("store: %s\nuser ID: %s\nplayers: %s\n", path.c_str(), roster.uid.empty() ? "(none)" : roster.uid.c_str(),
              roster.players.empty() ? "(none)" : roster.players.c_str());
  std::printf("characters (%zu):\n", roster.characters.size());
  for (const CharacterSaveData& c : roster.characters)
    std::printf("  %s  %s  model %d\n", c.CharacterKey.c_str(), c.PlayerName.c_str(), c.CharacterIndex);
  std::printf("records (%zu):\n", records.size());
  for (const Record* r : records) {
    const PlayerSaveData& d = r->data;
    std::printf("  %s\n    level %s  health %d  food %d  water %d  at %s%s\n", r->suffix.c_str(),
                d.LevelName.empty() ? "-" : d.LevelName.c_str(), d.Health, d.Food, d.Water,
                d.Position.empty() ? "-" : d.Position.c_str(), d.IsBlank() ? "  (blank)" : "");
    if (r->missingKeys) std::printf("    %d of its eleven keys are missing\n", r->missingKeys);
    // The remaining fields are printed for `show` alone; `list` stops at the summary.
    if (!full) continue;
    std::printf("    user %s  name %s  character %s  held slot %d\n    items %s\n    equipment %s\n", d.UID.c_str(),
                d.PlayerName.c_str(), d.CharacterKey.c_str(), d.FPSItemIndex, d.ItemData.c_str(), d.EquipData.c_str());
  }
}

int Delete(const std::string& path, const std::string& key) {
  StoreFile store;
  bool damaged = false;
  if (std::string reason = store.Open(path, true, damaged); !reason.empty()) {
    std::fprintf(stderr, "saves: %s: %s\n", path.c_str(), reason.c_str());
    return damaged ? kDamaged : kInUse;
  }
  // A running game or host keeps its connection (and a shared lock) open for its whole run: an
  // exclusive lock cannot be had then, and nothing is written.
  store.Exec("PRAGMA locking_mode=EXCLUSIVE");
  if (store.Exec("BEGIN EXCLUSIVE") != SQLITE_OK) {
    std::fprintf(stderr, "saves: %s is open in a running game or host (%s); close it and try again\n", path.c_str(),
                 store.Error());
    return kInUse;
  }
  // Read again under the lock, so the character list rebuilt below cannot overwrite a change made
  // by another program in between.
  Rows rows;
  if (std::string reason = store.Read(rows); !reason.empty()) {
    store.Exec("ROLLBACK");
    std::fprintf(stderr, "saves: %s: %s\n", path.c_str(), reason.c_str());
    return kDamaged;
  }
  Roster roster = ReadRoster(rows);
  std::vector<std::string> keys;
  // Only rows that exist are collected, so that an empty `keys` below really means nothing was
  // found.
  for (const char* prefix : {kCharacterNamePrefix, kCharacterIndexPrefix})
    if (rows.count(prefix + key)) keys.push_back(prefix + key);
  size_t records = 0;
  for (const Record& record : roster.records) {
    if (!OfCharacter(record, key)) continue;
    ++records;
    // Every prefix is added whether or not its row exists, which also clears incomplete records.
    for (const RecordKey& part : kRecordKeys) keys.push_back(part.prefix + record.suffix);
  }
  // The list is rebuilt without the key, each entry led by a comma: "A,B,C" without B becomes
  // ",A,C".
  std::string listed;
  bool wasListed = false;
  for (const std::string& entry : roster.listed) {
    if (entry == key) wasListed = true;
    else listed += "," + entry;
  }
  // A key that is merely listed, with no rows of its own, can still be deleted.
  if (keys.empty() && !wasListed) {
    store.Exec("ROLLBACK");
    std::fprintf(stderr, "saves: no character %s in %s\n", key.c_str(), path.c_str());
    return kMissing;
  }
  // The deletions and the new list take effect together at the commit. The error text is printed
  // before the rollback, which would replace it.
  if (!store.Apply(keys, listed) || store.Exec("COMMIT") != SQLITE_OK) {
    std::fprintf(stderr, "saves: %s: cannot delete (%s); nothing changed\n", path.c_str(), store.Error());
    store.Exec("ROLLBACK");
    return kDamaged;
  }
  std::printf("deleted character %s: its roster entry and %zu records\n", key.c_str(), records);
  return kDone;
}

}  // namespace

// Expects `argv[0]` to be the command's own name, since the parser skips it.
int RunSavesCommand(int argc, char** argv) {
  std::string path;
  bool server = false, json = false;
  std::string key;
  CLI::App app{"morkel saves: the characters and saved records of a store file."};
  app.add_option("--prefs", path, "The store file (default: the game's)");
  app.add_flag("--server", server, "The dedicated host's store file instead of the game's");
  app.add_flag("--json", json, "Print JSON");
  app.require_subcommand(1, 1);
  CLI::App* list = app.add_subcommand("list", "The user ID, players, roster and records");
  CLI::App* show = app.add_subcommand("show", "Every field of the records (of character KEY)");
  show->add_option("KEY", key, "A character key");
  CLI::App* exported = app.add_subcommand("export", "Everything, as JSON");
  CLI::App* remove = app.add_subcommand("delete", "Delete a character: its roster entry, two keys and records");
  // Shares `key` with `show`, which works because exactly one subcommand is accepted per run.
  remove->add_option("KEY", key, "The character key")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Prints the help or the error itself and returns 0 for a help request, which is therefore a
    // success; other parse errors become the usage code.
    int code = app.exit(error);
    return code == 0 ? kDone : kUsage;
  }
  if (path.empty()) path = server ? DedicatedHostStorePath() : PreferenceStore::DefaultPath();
  std::error_code error;
  // Checked before opening, so a wrong path gets its own exit code. The error argument keeps the
  // file check from throwing.
  if (path == ":memory:" || !std::filesystem::is_regular_file(path, error)) {
    std::fprintf(stderr, "saves: no store file at %s\n", path.c_str());
    return kMissing;
  }
  if (remove->parsed()) return Delete(path, key);

  StoreFile store;
  bool damaged = false;
  std::string reason = store.Open("file:" + path + "?mode=ro", false, damaged);
  Rows rows;
  if (reason.empty()) reason = store.Read(rows);
  if (!reason.empty()) {
    std::fprintf(stderr, "saves: %s is not a readable store (%s); it is left as it is\n", path.c_str(), reason.c_str());
    return kDamaged;
  }
  Roster roster = ReadRoster(rows);
  std::vector<const Record*> records;
  // The pointers refer into `roster.records`, so the roster must stay unchanged until printing is
  // done. Without a key every record is taken.
  for (const Record& record : roster.records)
    if (key.empty() || OfCharacter(record, key)) records.push_back(&record);
  if (exported->parsed() || json)
    PrintJson(path, roster, records);
  else
    PrintText(path, roster, records, show->parsed());
  (void)list;
  return kDone;
}

}  // namespace morkel
