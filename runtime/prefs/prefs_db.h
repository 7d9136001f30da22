// prefs_db.h: the preference store's SQLite side, private to runtime/prefs: one connection with
// its prepared statements, the schema check, loading every row and committing a batch of writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace morkel {

class Log;

using PreferenceValue = std::variant<std::string, int32_t, float>;
using PreferenceMap = std::unordered_map<std::string, PreferenceValue>;

class PreferenceDatabase {
 public:
  struct OpenError {
    bool damaged;  // the file is not a readable store (as opposed to not openable at all)
    std::string reason;
  };

  PreferenceDatabase() = default;
  ~PreferenceDatabase();
  PreferenceDatabase(const PreferenceDatabase&) = delete;
  PreferenceDatabase& operator=(const PreferenceDatabase&) = delete;

  // Opens `path`, switches it to WAL, creates the schema in an empty file, checks the file's
  // integrity and schema and reads every row into `values`. Rows that break the value rules are
  // skipped with a warning on `log`. On failure the connection is closed again.
  std::optional<OpenError> Open(const std::string& path, Log& log, PreferenceMap& values);
  void Close();

  // Writes, in one transaction, the deletion of every row (when `clearAll`) and then, for each key
  // in `keys`, its value in `values` or its deletion when `values` lacks it. Waits at most
  // `busyMs` for a lock. Returns the empty text on success, else the reason; nothing is written then.
  std::string Commit(bool clearAll, const std::unordered_set<std::string>& keys,
                     const PreferenceMap& values, int busyMs);

  // The longest key plus value the file can hold in one row.
  int64_t MaxRowBytes() const { return maxRowBytes_; }

 private:
  std::optional<OpenError> Prepare(const std::string& path, Log& log, PreferenceMap& values);
  std::optional<OpenError> CreateSchemaIfEmpty(const std::string& path, Log& log);
  std::optional<OpenError> UseWal(const std::string& path, Log& log);
  std::optional<OpenError> Load(const std::string& path, Log& log, PreferenceMap& values);
  std::optional<OpenError> Failure(int rc, const std::string& what) const;
  int Exec(const char* sql);
  int Step(sqlite3_stmt* statement);
  int WriteKey(const std::string& key, const PreferenceMap& values);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  sqlite3_stmt* removeAll_ = nullptr;
  int64_t maxRowBytes_ = 0;
};

}  // namespace morkel
