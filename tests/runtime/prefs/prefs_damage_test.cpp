// prefs_damage_test.cpp: a file that is not a readable store is reported, kept aside intact under
// a new name that never replaces another file, and a fresh store takes its place.
#include <algorithm>
#include <cctype>
#include <ctime>

#include "runtime/prefs/prefs.h"
#include "tests/runtime/prefs/prefs_test_util.h"

namespace morkel::prefs_test {
namespace {

// True when `name` is `path` + ".damaged-" + a yyyyMMddTHHmmss stamp + `suffix`.
bool IsAsideName(const std::string& name, const std::string& path, const std::string& suffix) {
  std::string prefix = path + ".damaged-";
  constexpr size_t kStampLength = 15;
  if (name.size() != prefix.size() + kStampLength + suffix.size() || name.rfind(prefix, 0) != 0) return false;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  for (size_t i = 0; i < kStampLength; ++i) {
    char c = name[prefix.size() + i];
    if (i == 8 ? c != 'T' : !std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

class DamagedStoreTest : public PrefsTest {
 protected:
  // The files in the test folder whose names start with `prefix`, leaving out WAL files.
  std::vector<std::string> FilesStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      std::string ending = name.size() >= 4 ? name.substr(name.size() - 4) : name;
      if (name.rfind(prefix, 0) == 0 && ending != "-wal" && ending != "-shm") found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  // Opens `path`, which holds a damaged file, and checks the report, the file moved aside intact
  // and a working fresh store. Returns the name the file was moved to.
  std::string OpenDamaged(const std::string& path, const std::string& reason) {
    std::string original = ReadFile(path);
    log_.ClearCapture();
    std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(path, log_);
    EXPECT_NE(store, nullptr);
    EXPECT_EQ(ErrorCount(), 1u);
    EXPECT_TRUE(log_.Contains("Preference store " + path + " is damaged")) << reason;
    EXPECT_TRUE(log_.Contains(reason)) << reason;
    std::vector<std::string> aside = FilesStartingWith("prefs.sqlite3.damaged-");
    EXPECT_EQ(aside.size(), 1u);
    if (!store || aside.size() != 1) return std::string();
    EXPECT_TRUE(IsAsideName(aside[0], path, "")) << aside[0];
    EXPECT_TRUE(log_.Contains("moved it aside to " + aside[0]));
    EXPECT_TRUE(ReadFile(aside[0]) == original) << "the file moved aside differs from the damaged one";

    EXPECT_FALSE(store->HasKey("UID"));
    store->SetString("UID", "fresh");
    store.reset();
    store = PreferenceStore::Open(path, log_);
    EXPECT_NE(store, nullptr);
    if (store) {
      EXPECT_EQ(store->GetString("UID"), "fresh");
    }
    EXPECT_EQ(ErrorCount(), 1u);
    return aside[0];
  }

  // Makes a file at `path` with the sqlite3 tool's view: `sql` run on a new database.
  void MakeDatabase(const std::string& path, const std::string& sql) {
    RawDatabase file(path);
    ASSERT_EQ(file.Exec(sql), SQLITE_OK) << sql;
  }
};

TEST_F(DamagedStoreTest, FilesThatAreNotStoresAreMovedAside) {
  struct Case {
    const char* name;
    std::string bytes;  // empty: made by `sql`
    const char* sql;
    const char* reason;
  };
  std::string garbage;
  for (int i = 0; i < 200; ++i) garbage += "this is not a database " + std::to_string(i) + "\n";
  const Case cases[] = {
      {"text", garbage, nullptr, "file is not a database"},
      {"few bytes", "\x01\x02garbage", nullptr, "file is not a database"},
      {"header only", std::string("SQLite format 3\0", 16) + std::string(200, '\xff'), nullptr, ""},
      {"other tables", "", "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1);",
       "not a preference store"},
      {"newer schema", "",
       "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT, value) WITHOUT ROWID; PRAGMA user_version = 7;",
       "schema version 7"},
      {"no table", "", "CREATE TABLE other(x); PRAGMA user_version = 1;", "no such table: prefs"},
      {"missing column", "", "CREATE TABLE prefs(key TEXT PRIMARY KEY, value); PRAGMA user_version = 1;",
       "no such column: kind"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    std::string path = PathIn("prefs.sqlite3");
    if (item.sql)
      MakeDatabase(path, item.sql);
    else
      WriteFile(path, item.bytes);
    OpenDamaged(path, item.reason);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
  }
}

TEST_F(DamagedStoreTest, CorruptedPageIsFound) {
  std::string path = PathIn("prefs.sqlite3");
  {
    std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(path, log_);
    ASSERT_NE(store, nullptr);
    for (int i = 0; i < 400; ++i) store->SetString("key " + std::to_string(i), std::string(300, 'a' + i % 26));
  }
  ASSERT_FALSE(std::filesystem::exists(path + "-wal"));  // closing checkpointed everything
  std::string bytes = ReadFile(path);
  ASSERT_GT(bytes.size(), 4u * 4096u);
  for (size_t i = 2 * 4096; i < 3 * 4096; ++i) bytes[i] = static_cast<char>(0xa5 ^ (i * 7));
  WriteFile(path, bytes);
  OpenDamaged(path, "");
}

TEST_F(DamagedStoreTest, WalFilesMoveWithTheDamagedFile) {
  std::string path = PathIn("prefs.sqlite3");
  WriteFile(path, "garbage main file");
  WriteFile(path + "-wal", "garbage log");
  WriteFile(path + "-shm", "garbage index");
  std::string aside = OpenDamaged(path, "file is not a database");
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(ReadFile(aside + "-wal"), "garbage log");
  // The shared-memory index is scratch space SQLite rebuilds; it only has to move along.
  EXPECT_TRUE(std::filesystem::exists(aside + "-shm"));
  EXPECT_NE(ReadFile(path + "-wal"), "garbage log");
}

TEST_F(DamagedStoreTest, NeverReplacesAnEarlierDamagedFile) {
  std::string path = PathIn("prefs.sqlite3");
  // Names for the seconds around now are taken already, so the open must pick another.
  std::vector<std::string> taken;
  std::time_t now = std::time(nullptr);
  for (std::time_t second = now - 2; second <= now + 5; ++second) {
    std::tm utc{};
    gmtime_r(&second, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &utc);
    taken.push_back(path + ".damaged-" + stamp);
    WriteFile(taken.back(), "earlier " + taken.back());
  }
  WriteFile(path, "new garbage");
  std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(path, log_);
  ASSERT_NE(store, nullptr);
  for (const std::string& name : taken) EXPECT_EQ(ReadFile(name), "earlier " + name);
  std::vector<std::string> aside = FilesStartingWith("prefs.sqlite3.damaged-");
  ASSERT_EQ(aside.size(), taken.size() + 1);
  size_t holdingNew = 0;
  for (const std::string& name : aside) {
    if (ReadFile(name) != "new garbage") continue;
    ++holdingNew;
    EXPECT_TRUE(IsAsideName(name, path, "-2")) << name;
  }
  EXPECT_EQ(holdingNew, 1u);
}

}  // namespace
}  // namespace morkel::prefs_test
