// prefs_db.cpp: the preference store's SQLite connection: opening and checking a file, loading
// its rows and committing a batch of writes in one transaction. Only prepared statements with bound
// parameters touch keys and values; no SQL text is ever built from them.
#include "runtime/prefs/prefs_db.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <limits>

#include "runtime/core/log.h"

namespace morkel {

namespace {

constexpr int kSchemaVersion = 1;
constexpr int kOpenBusyMs = 2000;
// Room left in a row for the record header and the kind text.
constexpr int64_t kRowOverheadBytes = 64;

constexpr const char* kCreateSchema =
    "CREATE TABLE prefs(\n"
    "  key TEXT PRIMARY KEY NOT NULL,\n"
    "  kind TEXT NOT NULL CHECK(kind IN ('string', 'int', 'float')),\n"
    "  value NOT NULL,\n"
    "  CHECK((kind = 'string' AND typeof(value) = 'text')\n"
    "     OR (kind = 'int' AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647)\n"
    "     OR (kind = 'float' AND typeof(value) = 'real'))\n"
    ") WITHOUT ROWID";

// A one-off statement, finalized when it goes out of scope.
class Query {
 public:
  Query(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
  ~Query() { sqlite3_finalize(statement_); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // Steps to the next row: true while there is one; Rc() tells how it ended.
  bool Next() {
    if (rc_ != SQLITE_OK && rc_ != SQLITE_ROW) return false;
    int rc = sqlite3_step(statement_);
    rc_ = rc == SQLITE_ROW ? SQLITE_ROW : rc == SQLITE_DONE ? SQLITE_OK : rc;
    return rc == SQLITE_ROW;
  }
  int Rc() const { return rc_ == SQLITE_ROW ? SQLITE_OK : rc_; }
  sqlite3_stmt* Get() const { return statement_; }
  std::string Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
  int rc_ = SQLITE_OK;
};

bool IsDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string Shorten(const std::string& text) {
  constexpr size_t kShown = 80;
  return text.size() <= kShown ? text : text.substr(0, kShown) + "...";
}

// Converts one row to a value; none when the row breaks the value rules (only possible if the
// file was edited by hand with the checks removed).
std::optional<PreferenceValue> RowValue(const Query& row) {
  std::string kind = row.Text(1);
  int type = sqlite3_column_type(row.Get(), 2);
  if (kind == "string" && type == SQLITE_TEXT) return PreferenceValue(row.Text(2));
  if (kind == "float" && type == SQLITE_FLOAT)
    return PreferenceValue(static_cast<float>(sqlite3_column_double(row.Get(), 2)));
  if (kind == "int" && type == SQLITE_INTEGER) {
    sqlite3_int64 value = sqlite3_column_int64(row.Get(), 2);
    if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())
      return PreferenceValue(static_cast<int32_t>(value));
  }
  return std::nullopt;
}

}  // namespace

PreferenceDatabase::~PreferenceDatabase() { Close(); }

void PreferenceDatabase::Close() {
  for (sqlite3_stmt** statement : {&begin_, &commit_, &rollback_, &upsert_, &remove_, &removeAll_}) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
  // Once the file is known to be a store, closing the last connection checkpoints the WAL into
  // the main file and removes it.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

std::optional<PreferenceDatabase::OpenError> PreferenceDatabase::Open(const std::string& path, Log& log,
                                                                      PreferenceMap& values) {
  assert(!db_);
  values.clear();
  std::optional<OpenError> error = Prepare(path, log, values);
  if (error) {
    Close();
    values.clear();
  }
  return error;
}

std::optional<PreferenceDatabase::OpenError> PreferenceDatabase::Failure(int rc, const std::string& what) const {
  std::string detail = db_ && sqlite3_errcode(db_) != SQLITE_OK ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  return OpenError{IsDamage(rc), what + ": " + detail};
}

int PreferenceDatabase::Exec(const char* sql) {
  Query query(db_, sql);
  while (query.Next()) {
  }
  return query.Rc();
}

std::optional<PreferenceDatabase::OpenError> PreferenceDatabase::Prepare(const std::string& path, Log& log,
                                                                         PreferenceMap& values) {
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return Failure(rc, "cannot open the file");
  sqlite3_busy_timeout(db_, kOpenBusyMs);
  // Until the file is known to be a store (or empty) nothing is written to it, and closing must
  // not checkpoint, so that a damaged file and the WAL beside it are set aside as they were found.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  if (std::optional<OpenError> error = CreateSchemaIfEmpty(path, log)) return error;
  if (std::optional<OpenError> error = Load(path, log, values)) return error;
  if (std::optional<OpenError> error = UseWal(path, log)) return error;
  // With WAL a committed transaction survives a killed process; NORMAL skips the sync per commit.
  if ((rc = Exec("PRAGMA synchronous=NORMAL")) != SQLITE_OK) return Failure(rc, "cannot set synchronous");
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

  const std::pair<sqlite3_stmt**, const char*> statements[] = {
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
      {&upsert_,
       "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
      {&remove_, "DELETE FROM prefs WHERE key = ?1"},
      {&removeAll_, "DELETE FROM prefs"},
  };
  for (const auto& [statement, sql] : statements) {
    if ((rc = sqlite3_prepare_v2(db_, sql, -1, statement, nullptr)) != SQLITE_OK)
      return Failure(rc, "cannot prepare the store's statements");
  }
  maxRowBytes_ = sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, -1) - kRowOverheadBytes;
  return std::nullopt;
}

std::optional<PreferenceDatabase::OpenError> PreferenceDatabase::UseWal(const std::string& path, Log& log) {
  std::string journalMode;
  Query query(db_, "PRAGMA journal_mode=WAL");
  if (query.Next()) journalMode = query.Text(0);
  if (query.Rc() != SQLITE_OK) return Failure(query.Rc(), "cannot switch to WAL mode");
  if (journalMode != "wal" && path != ":memory:")
    log.Warning("Preference store " + path + ": cannot use WAL mode (journal mode is \"" + journalMode +
                "\"); commits are still atomic");
  return std::nullopt;
}

std::optional<PreferenceDatabase::OpenError> PreferenceDatabase::CreateSchemaIfEmpty(const std::string& path,
                                                                                     Log& log) {
  // Read the version and the number of schema objects; a file with neither is new (or empty) and
  // gets the schema. The check is repeated inside the write transaction in case another process
  // created the schema meanwhile.
  auto readState = [this](int64_t& version, int64_t& objects) -> int {
    Query versionQuery(db_, "PRAGMA user_version");
    version = versionQuery.Next() ? sqlite3_column_int64(versionQuery.Get(), 0) : 0;
    if (versionQuery.Rc() != SQLITE_OK) return versionQuery.Rc();
    Query objectQuery(db_, "SELECT count(*) FROM sqlite_schema");
    objects = objectQuery.Next() ? sqlite3_column_int64(objectQuery.Get(), 0) : 0;
    return objectQuery.Rc();
  };
  int64_t version = 0;
  int64_t objects = 0;
  int rc = readState(version, objects);
  if (rc != SQLITE_OK) return Failure(rc, "cannot read the schema");
  if (version == 0 && objects == 0) {
    if (std::optional<OpenError> error = UseWal(path, log)) return error;
    if ((rc = Exec("BEGIN IMMEDIATE")) != SQLITE_OK) return Failure(rc, "cannot create the schema");
    rc = readState(version, objects);
    if (rc == SQLITE_OK && version == 0 && objects == 0) {
      rc = Exec(kCreateSchema);
      if (rc == SQLITE_OK) rc = Exec("PRAGMA user_version = 1");
      if (rc == SQLITE_OK) version = kSchemaVersion;
    }
    if (rc == SQLITE_OK) rc = Exec("COMMIT");
    if (rc != SQLITE_OK) {
      std::optional<OpenError> error = Failure(rc, "cannot create the schema");
      if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
      return error;
    }
  }
  if (version == 0) return OpenError{true, "not a preference store (no schema version, other tables)"};
  if (version != kSchemaVersion)
    return OpenError{true, "schema version " + std::to_string(version) + ", this build reads version " +
                               std::to_string(kSchemaVersion)};
  return std::nullopt;
}

std::optional<PreferenceDatabase::OpenError> PreferenceDatabase::Load(const std::string& path, Log& log,
                                                                      PreferenceMap& values) {
  {
    // The check names the first few problems, one per row; the report keeps them on one line.
    Query check(db_, "PRAGMA quick_check(3)");
    std::string verdict;
    while (check.Next()) verdict += (verdict.empty() ? "" : "; ") + check.Text(0);
    if (check.Rc() != SQLITE_OK) return Failure(check.Rc(), "integrity check failed");
    if (verdict != "ok") {
      std::replace(verdict.begin(), verdict.end(), '\n', ' ');
      return OpenError{true, "integrity check failed: " + verdict};
    }
  }
  Query rows(db_, "SELECT key, kind, value FROM prefs");
  if (rows.Rc() != SQLITE_OK) {
    std::optional<OpenError> error = Failure(rows.Rc(), "not a preference store");
    // A plain SQL error here means the table or its columns are missing: another schema.
    error->damaged = error->damaged || (rows.Rc() & 0xff) == SQLITE_ERROR;
    return error;
  }
  while (rows.Next()) {
    std::string key = rows.Text(0);
    if (std::optional<PreferenceValue> value = RowValue(rows))
      values.insert_or_assign(std::move(key), std::move(*value));
    else
      log.Warning("Preference store " + path + ": skipped the row of key \"" + Shorten(key) + "\", its kind \"" +
                  Shorten(rows.Text(1)) + "\" does not match its value");
  }
  if (rows.Rc() != SQLITE_OK) return Failure(rows.Rc(), "cannot read the values");
  return std::nullopt;
}

int PreferenceDatabase::Step(sqlite3_stmt* statement) {
  int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

int PreferenceDatabase::WriteKey(const std::string& key, const PreferenceMap& values) {
  auto found = values.find(key);
  sqlite3_stmt* statement = found == values.end() ? remove_ : upsert_;
  sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (found != values.end()) {
    const PreferenceValue& value = found->second;
    if (const auto* text = std::get_if<std::string>(&value)) {
      sqlite3_bind_text(statement, 2, "string", -1, SQLITE_STATIC);
      sqlite3_bind_text(statement, 3, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
    } else if (const auto* number = std::get_if<int32_t>(&value)) {
      sqlite3_bind_text(statement, 2, "int", -1, SQLITE_STATIC);
      sqlite3_bind_int64(statement, 3, *number);
    } else {
      sqlite3_bind_text(statement, 2, "float", -1, SQLITE_STATIC);
      sqlite3_bind_double(statement, 3, std::get<float>(value));
    }
  }
  return Step(statement);
}

std::string PreferenceDatabase::Commit(bool clearAll, const std::unordered_set<std::string>& keys,
                                       const PreferenceMap& values, int busyMs) {
  assert(db_);
  sqlite3_busy_timeout(db_, busyMs);
  int rc = Step(begin_);
  if (rc == SQLITE_OK && clearAll) rc = Step(removeAll_);
  for (auto key = keys.begin(); rc == SQLITE_OK && key != keys.end(); ++key) rc = WriteKey(*key, values);
  if (rc == SQLITE_OK) rc = Step(commit_);
  if (rc == SQLITE_OK) return std::string();
  std::string reason = sqlite3_errmsg(db_);
  if (reason.empty()) reason = sqlite3_errstr(rc);
  // A failed COMMIT (busy) leaves the transaction open; some errors have already rolled it back.
  if (!sqlite3_get_autocommit(db_)) Step(rollback_);
  return reason;
}

}  // namespace morkel
