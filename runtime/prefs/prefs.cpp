// prefs.cpp: the preference store: opening a file (and setting a damaged one aside), the in-memory
// values every read is served from, and the queue of writes committed once per frame.
#include "runtime/prefs/prefs.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "runtime/core/log.h"
#include "runtime/prefs/prefs_db.h"

namespace morkel {

namespace {

constexpr const char* kMemoryPath = ":memory:";
// Milliseconds SQLite may wait for a lock held by another connection. The frame value is small
// because the wait blocks the calling thread; the final value also serves Save(), where waiting
// longer beats leaving writes queued.
constexpr int kFrameBusyMs = 100;
constexpr int kFinalBusyMs = 2000;
// While commits keep failing for the same reason, one error line per this many attempts.
constexpr int kRepeatFailureEvery = 600;
// The SQLite files that belong to a store file and move with it.
constexpr const char* kCompanionSuffixes[] = {"", "-wal", "-shm"};

// The format yields 15 characters plus the terminator, so the buffer of 32 is ample. The stamp
// resolves only to a second, which is why MoveAside still has to handle names that are taken.
std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &utc);
  return text;
}

// Renames `from` to `to` unless `to` exists; false with errno set otherwise.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL and ENOSYS mean the flag or the call is unsupported, so only they lead to the fallback.
  // Other errors, EEXIST among them, go to the caller through errno.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot rename without replacing: check first (no other writer races us here).
  std::error_code error;
  if (std::filesystem::exists(to, error)) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// Moves `path` and its WAL files to the first free "<path>.damaged-<stamp>[-n]" name. Returns that
// name, or the empty text with the reason in `failure` when the file could not be moved.
std::string MoveAside(const std::string& path, std::string& failure) {
  std::string base = path + ".damaged-" + UtcStamp();
  for (int attempt = 1; attempt < 1000; ++attempt) {
    std::string aside = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    std::error_code error;
    bool taken = false;
    // The empty suffix tests the main name itself. A leftover "-wal" or "-shm" alone also rules a
    // name out, so the three files can share one name: if only base + "-wal" exists, the next try
    // is base + "-2".
    for (const char* suffix : kCompanionSuffixes) taken = taken || std::filesystem::exists(aside + suffix, error);
    if (taken) continue;
    if (!RenameNoReplace(path, aside)) {
      // The name was taken between the check above and the rename, so the next number is tried.
      if (errno == EEXIST) continue;
      failure = "renaming it to " + aside + ": " + std::strerror(errno);
      return std::string();
    }
    // A WAL left beside a fresh file would be replayed into it, so it must move too.
    for (const char* suffix : {"-wal", "-shm"}) {
      if (!std::filesystem::exists(path + suffix, error)) continue;
      if (!RenameNoReplace(path + suffix, aside + suffix)) {
        failure = "renaming " + path + suffix + ": " + std::strerror(errno);
        return std::string();
      }
    }
    return aside;
  }
  failure = "no free name";
  return std::string();
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* user = getpwuid(getuid()); user && user->pw_dir && *user->pw_dir) return user->pw_dir;
  return ".";
}

}  // namespace

// `values` is the current state, and `dirtyKeys` with `clearAll` describes how the file still
// differs from it. Changes must update both sides, or a commit would miss them.
struct PreferenceStore::Impl {
  Impl(const std::string& path, Log& log) : path(path), log(log) {}

  bool Commit(int busyMs);
  bool Writable(const std::string& key, size_t valueBytes) const;
  void Put(const std::string& key, PreferenceValue value);

  std::string path;
  Log& log;
  PreferenceDatabase database;
  PreferenceMap values;
  // Holds names only. The commit looks each one up in `values`: a key found there is upserted, a
  // missing one is deleted, so repeated writes to a key cost one row.
  std::unordered_set<std::string> dirtyKeys;  // written or deleted since the last commit
  bool clearAll = false;                       // DeleteAll since the last commit
  int failedCommits = 0;                       // in a row
  std::string lastFailure;
};

bool PreferenceStore::Impl::Commit(int busyMs) {
  // A frame without changes starts no transaction and counts as a success.
  if (dirtyKeys.empty() && !clearAll) return true;
  std::string failure = database.Commit(clearAll, dirtyKeys, values, busyMs);
  if (!failure.empty()) {
    ++failedCommits;
    // With one unchanging reason, attempts 1, 600, 1200 and so on are logged; a new reason is
    // logged at once.
    if (failedCommits == 1 || failure != lastFailure || failedCommits % kRepeatFailureEvery == 0)
      log.Error("Preference store " + path + ": cannot save " + std::to_string(dirtyKeys.size()) +
                " changed keys (" + failure + "); trying again next frame (attempt " +
                std::to_string(failedCommits) + ")");
    lastFailure = failure;
    return false;
  }
  if (failedCommits > 0)
    log.Info("Preference store " + path + ": saved after " + std::to_string(failedCommits) + " failed attempts");
  failedCommits = 0;
  lastFailure.clear();
  // The queue is emptied only after a successful commit. After a failure it stays whole, and the
  // retry writes whatever `values` holds by then.
  dirtyKeys.clear();
  clearAll = false;
  return true;
}

bool PreferenceStore::Impl::Writable(const std::string& key, size_t valueBytes) const {
  // Key and value share one row, so their sizes are added; a sum equal to the limit still passes.
  if (static_cast<int64_t>(key.size() + valueBytes) <= database.MaxRowBytes()) return true;
  log.Error("Preference store " + path + ": refused to write key \"" + key.substr(0, 80) + "\": " +
            std::to_string(key.size() + valueBytes) + " bytes is longer than a value may be");
  return false;
}

void PreferenceStore::Impl::Put(const std::string& key, PreferenceValue value) {
  // Replaces the whole variant, so a key that held a string can become an int here.
  values.insert_or_assign(key, std::move(value));
  dirtyKeys.insert(key);
}

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::string& path, Log& log) {
  auto impl = std::make_unique<Impl>(path, log);
  bool inMemory = path == kMemoryPath;
  if (!inMemory) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (!parent.empty()) std::filesystem::create_directories(parent, error);
    // Not fatal by itself: the open below decides whether the store can be used.
    if (error) log.Error("Preference store " + path + ": cannot create its folder: " + error.message());
  }
  std::optional<PreferenceDatabase::OpenError> error = impl->database.Open(path, log, impl->values);
  if (error && error->damaged && !inMemory) {
    std::string failure;
    // The failed Open has already closed its connection and emptied `values`, so no handle of this
    // store is on the files when they are renamed.
    std::string aside = MoveAside(path, failure);
    if (aside.empty()) {
      log.Error("Preference store " + path + " is damaged (" + error->reason + ") and cannot be moved aside (" +
                failure + "); no store is open");
      return nullptr;
    }
    log.Error("Preference store " + path + " is damaged (" + error->reason + "); moved it aside to " + aside +
              " and started a new store");
    // Overwrites the first error, leaving none if the fresh store opens. A second failure ends in
    // the check below, without another move aside.
    error = impl->database.Open(path, log, impl->values);
  }
  if (error) {
    log.Error("Preference store " + path + " cannot be opened (" + error->reason + ")");
    return nullptr;
  }
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(impl)));
}

std::string PreferenceStore::DefaultPath() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // An empty variable has the terminator as its first character, so it fails this test just as a
  // relative path does.
  std::string base = dataHome && dataHome[0] == '/' ? std::string(dataHome) : HomeFolder() + "/.local/share";
  return base + "/morkel/prefs.sqlite3";
}

PreferenceStore::PreferenceStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PreferenceStore::~PreferenceStore() {
  // Last chance to write, so it uses the long wait. `impl_` is still alive here; its database
  // closes afterwards, when the members are destroyed.
  if (!impl_->Commit(kFinalBusyMs))
    impl_->log.Error("Preference store " + impl_->path + ": " + std::to_string(impl_->dirtyKeys.size()) +
                     " changed keys were not saved and are lost");
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& defaultValue) const {
  auto found = impl_->values.find(key);
  // std::get_if gives null when the variant holds another kind, so a wrong kind and a missing key
  // take the same path to the default.
  const auto* value = found == impl_->values.end() ? nullptr : std::get_if<std::string>(&found->second);
  return value ? *value : defaultValue;
}

int32_t PreferenceStore::GetInt(const std::string& key, int32_t defaultValue) const {
  auto found = impl_->values.find(key);
  const auto* value = found == impl_->values.end() ? nullptr : std::get_if<int32_t>(&found->second);
  return value ? *value : defaultValue;
}

float PreferenceStore::GetFloat(const std::string& key, float defaultValue) const {
  auto found = impl_->values.find(key);
  const auto* value = found == impl_->values.end() ? nullptr : std::get_if<float>(&found->second);
  return value ? *value : defaultValue;
}

void PreferenceStore::SetString(const std::string& key, const std::string& value) {
  // The size check comes first, so a refused write changes neither the value in memory nor the
  // queue.
  if (impl_->Writable(key, value.size())) impl_->Put(key, value);
}

void PreferenceStore::SetInt(const std::string& key, int32_t value) {
  if (impl_->Writable(key, sizeof value)) impl_->Put(key, value);
}

void PreferenceStore::SetFloat(const std::string& key, float value) {
  // SQLite binds NaN as NULL, which the NOT NULL value column rejects. Once queued, it would fail
  // the whole transaction on each retry and block the other keys too.
  if (std::isnan(value)) {
    impl_->log.Error("Preference store " + impl_->path + ": refused to write NaN to key \"" + key.substr(0, 80) +
                     "\"");
    return;
  }
  // Counts 8 bytes rather than 4, because a float is stored as a REAL.
  if (impl_->Writable(key, sizeof(double))) impl_->Put(key, value);
}

bool PreferenceStore::HasKey(const std::string& key) const { return impl_->values.count(key) > 0; }

void PreferenceStore::DeleteKey(const std::string& key) {
  // Deleting a missing key queues nothing. A key that was present is queued after its value is
  // gone, which makes the commit delete its row.
  if (impl_->values.erase(key) > 0) impl_->dirtyKeys.insert(key);
}

void PreferenceStore::DeleteAll() {
  impl_->values.clear();
  // Earlier queued keys need no work of their own, since the commit empties the table before it
  // handles keys. After SetInt("a", 1), DeleteAll() and SetInt("b", 2), it clears the table and
  // writes only "b".
  impl_->dirtyKeys.clear();
  impl_->clearAll = true;
}

void PreferenceStore::Save() { impl_->Commit(kFinalBusyMs); }

void PreferenceStore::EndFrame() { impl_->Commit(kFrameBusyMs); }

const std::string& PreferenceStore::Path() const { return impl_->path; }

// Counts distinct keys, not calls: five writes to one key add 1, and DeleteAll() followed by one
// write gives 2.
size_t PreferenceStore::PendingCount() const { return impl_->dirtyKeys.size() + (impl_->clearAll ? 1 : 0); }

}  // namespace morkel
