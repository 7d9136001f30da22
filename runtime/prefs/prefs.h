// prefs.h: the preference store, string, integer and float values under exact keys, kept in one
// SQLite file per user so that they (and the game's saves) persist between runs.
//
// Keys are exact, case-sensitive byte strings. Each key holds one value of one kind; writing a key
// with another kind replaces the value and its kind. Reading a key with a getter of another kind
// (GetInt of a key holding a string, GetFloat of a key holding an int, ...) gives the default, as
// does reading a missing key.
//
// Every value is loaded into memory when the store opens, so reads never touch the file. Writes
// change the in-memory values at once and are queued; EndFrame() (the runtime calls it at the end of
// every frame) and Save() write the whole queue in one transaction. A crash or kill of the process
// therefore loses at most the writes since the last commit and never leaves half a frame in the
// file. A commit that fails (disk full, file locked by another program) is logged as an error (once
// while it keeps failing for the same reason, and again every 600 attempts); its writes stay queued
// and are tried again at the next commit, and a line is logged when a commit succeeds again. The file is in WAL mode with
// synchronous=NORMAL: a committed frame survives the process being killed; after a power loss or
// operating-system crash the file is still consistent, but the frames committed since the last
// checkpoint may be lost (the store then holds an earlier frame's complete state).
//
// File layout (read it with the sqlite3 tool, back it up with ".backup" while the game runs):
//   PRAGMA user_version = 1;
//   CREATE TABLE prefs(
//     key TEXT PRIMARY KEY NOT NULL,
//     kind TEXT NOT NULL CHECK(kind IN ('string', 'int', 'float')),
//     value NOT NULL,
//     CHECK((kind = 'string' AND typeof(value) = 'text')
//        OR (kind = 'int' AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647)
//        OR (kind = 'float' AND typeof(value) = 'real'))
//   ) WITHOUT ROWID;
// A float is stored as the REAL of its exact value, an int as INTEGER, a string as TEXT.
#pragma once

#include "runtime/core/runtime.h"

#include <cstdint>
#include <memory>
#include <string>

namespace morkel {

class Log;

class PreferenceStore : public Facility {
 public:
  // Opens or creates the store at `path` (":memory:" for a store that lives only in memory), creating
  // missing parent folders. A file that is not a readable store (damaged, not SQLite, another schema
  // or schema version) is reported with an error line naming the file and the reason, renamed aside
  // to "<path>.damaged-<UTC yyyyMMddTHHmmss>" (with "-2", "-3"... appended if that name is taken; its
  // "-wal" and "-shm" files move with it) without a byte of it written, and a fresh store is created
  // in its place. A file that cannot be opened for another reason (no permission, locked past the
  // busy timeout, I/O error) is left alone. Returns nullptr (with an error line) only when no store
  // can be opened at all. `log` receives the store's lines and must outlive the store.
  static std::unique_ptr<PreferenceStore> Open(const std::string& path, Log& log);
  // $XDG_DATA_HOME/morkel/prefs.sqlite3, or ~/.local/share/morkel/prefs.sqlite3 when XDG_DATA_HOME is
  // unset, empty or not an absolute path.
  static std::string DefaultPath();

  ~PreferenceStore() override;  // commits what is pending (logs an error with what is lost if it cannot)
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
  int32_t GetInt(const std::string& key, int32_t defaultValue = 0) const;
  float GetFloat(const std::string& key, float defaultValue = 0) const;
  void SetString(const std::string& key, const std::string& value);
  void SetInt(const std::string& key, int32_t value);
  // A key and value longer than a row can hold (about 1 GB) are refused with an error line, and so
  // is a NaN (SQLite keeps no NaN); the key then keeps its value. Infinities are stored.
  void SetFloat(const std::string& key, float value);
  bool HasKey(const std::string& key) const;  // holds a value of any kind
  void DeleteKey(const std::string& key);
  void DeleteAll();
  // Commits the pending writes now. A failed commit is logged and its writes stay queued
  // (PendingCount() stays above zero).
  void Save();
  // Called by the runtime at the end of every frame: commits that frame's writes like Save(), with a
  // short busy wait so that a locked file does not stall the frame.
  void EndFrame();
  const std::string& Path() const;
  // Keys written or deleted since the last successful commit (DeleteAll counts as one).
  size_t PendingCount() const;

 private:
  struct Impl;
  explicit PreferenceStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace morkel
