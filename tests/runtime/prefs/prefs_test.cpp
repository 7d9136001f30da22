// prefs_test.cpp: the preference store's values, kinds and defaults, its commits, the file layout
// an operator reads, and where the store lives by default.
#include "runtime/prefs/prefs.h"

#include <cmath>
#include <limits>

#include "tests/runtime/prefs/prefs_test_util.h"

namespace morkel::prefs_test {
namespace {

using PreferenceStoreTest = PrefsTest;

// Runs one script against an in-memory store and a file store, so both must follow the same rules.
// It writes no frame end until the last Save, so nearly every read here has to see changes that
// are still pending.
TEST_F(PreferenceStoreTest, ValuesOfEachKindWithDefaultsAndOtherKindReads) {
  for (std::string path : {std::string(":memory:"), PathIn("prefs.sqlite3")}) {
    SCOPED_TRACE(path);
    std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(path, log_);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Path(), path);
    EXPECT_FALSE(store->HasKey("user_name"));
    // Without a default argument, a missing key reads as an empty string, 0 or 0.0f.
    EXPECT_EQ(store->GetString("user_name"), "");
    EXPECT_EQ(store->GetString("user_name", "Guest"), "Guest");
    EXPECT_EQ(store->GetInt("Level"), 0);
    EXPECT_EQ(store->GetInt("Level", 2), 2);
    EXPECT_EQ(store->GetFloat("volume"), 0.0f);
    EXPECT_EQ(store->GetFloat("volume", 0.5f), 0.5f);

    store->SetString("user_name", "Ann");
    store->SetInt("Level", 3);
    store->SetFloat("volume", 0.25f);
    for (const char* key : {"user_name", "Level", "volume"}) EXPECT_TRUE(store->HasKey(key)) << key;
    EXPECT_EQ(store->GetString("user_name", "Guest"), "Ann");
    EXPECT_EQ(store->GetInt("Level", 2), 3);
    EXPECT_EQ(store->GetFloat("volume", 0.5f), 0.25f);

    // A read of another kind gives the default, whatever the stored value looks like.
    store->SetString("digits", "42");
    EXPECT_EQ(store->GetInt("user_name", -1), -1);
    EXPECT_EQ(store->GetInt("digits", -1), -1);
    EXPECT_EQ(store->GetFloat("digits", -1.5f), -1.5f);
    EXPECT_EQ(store->GetString("Level", "none"), "none");
    // Numbers are not converted between kinds either: the int 3 read as a float gives -1.5, not
    // 3.0, and the float 0.25 read as an int gives -1, not a truncated 0.
    EXPECT_EQ(store->GetFloat("Level", -1.5f), -1.5f);
    EXPECT_EQ(store->GetString("volume", "none"), "none");
    EXPECT_EQ(store->GetInt("volume", -1), -1);

    // Writing another kind replaces the value and its kind.
    store->SetInt("user_name", 7);
    // A key holds one value of one kind: once 7 is written, the string "Ann" cannot be read any
    // more and the string read falls back to its default.
    EXPECT_EQ(store->GetInt("user_name"), 7);
    EXPECT_EQ(store->GetString("user_name", "gone"), "gone");

    // Keys are exact: case and spaces matter.
    EXPECT_FALSE(store->HasKey("level"));
    EXPECT_FALSE(store->HasKey("Level "));

    store->DeleteKey("Level");
    // Deleting a key that does not exist is allowed and must not log an error, which the error
    // count after the loop checks.
    store->DeleteKey("never-written");
    EXPECT_FALSE(store->HasKey("Level"));
    EXPECT_EQ(store->GetInt("Level", 9), 9);
    EXPECT_TRUE(store->HasKey("volume"));

    store->DeleteAll();
    for (const char* key : {"user_name", "volume", "digits"}) EXPECT_FALSE(store->HasKey(key)) << key;
    // The store stays usable after a clear: a key set later in the same frame survives it.
    store->SetInt("after", 1);
    EXPECT_EQ(store->GetInt("after"), 1);
    // Save commits at once without a frame end, and leaves nothing pending for the in-memory store
    // as well.
    store->Save();
    EXPECT_EQ(store->PendingCount(), 0u);
  }
  // The log is shared by both passes and not cleared between them, so this covers both stores.
  EXPECT_EQ(ErrorCount(), 0u);
}

TEST_F(PreferenceStoreTest, ValuesPersistAcrossReopeningAndDestructorCommits) {
  // Neither parent folder exists yet, so Open has to create them.
  std::string path = PathIn("nested/folders/prefs.sqlite3");
  {
    std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(path, log_);
    ASSERT_NE(store, nullptr);
    store->SetString("gone", "x");
    store->SetString("UID", "U1");
    // Commits "gone" and "UID" first, so that the DeleteAll below has to remove rows already in
    // the file and not just drop pending writes.
    store->EndFrame();
    store->DeleteAll();
    store->SetString("PLAYERS", "U1,U2,");
    store->SetInt("FOOD", 255);
    store->SetFloat("sensitivity", 1.75f);
    store->SetInt("deleted", 5);
    // Set and deleted within one frame: the later call wins, and no row may turn up after
    // reopening.
    store->DeleteKey("deleted");
    store->EndFrame();
    store->SetInt("Kills", -12);  // left pending: the destructor commits it
  }
  // The first store was destroyed at the end of the block above, so whatever is read from here on
  // came from the file.
  std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(path, log_);
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(store->HasKey("gone"));
  EXPECT_FALSE(store->HasKey("UID"));
  EXPECT_FALSE(store->HasKey("deleted"));
  EXPECT_EQ(store->GetString("PLAYERS"), "U1,U2,");
  EXPECT_EQ(store->GetInt("FOOD"), 255);
  EXPECT_EQ(store->GetFloat("sensitivity"), 1.75f);
  EXPECT_EQ(store->GetInt("Kills"), -12);
  EXPECT_EQ(ErrorCount(), 0u);
}

TEST_F(PreferenceStoreTest, AwkwardKeysAndValuesRoundTrip) {
  struct Case {
    std::string key;
    std::string value;
  };
  // Quotes, SQL text, wildcards, control characters and the empty key must all be stored as plain
  // data. "trailing " and "trailing" must stay two keys, and the long value is 1048576 + 3
  // characters, so a length limit or trimming would show up.
  const std::vector<Case> cases = {
      {"it's", "O'Brien's \"save\""},
      {"x'); DROP TABLE prefs; --", "'; DELETE FROM prefs; --"},
      {"%_*?", "LIKE '%'"},
      {"ключ", "значение"},
      {"日本語🎮", "セーブ 🧟‍♂️ données"},
      {"line\nbreak\ttab", "\r\n\t "},
      {"", ""},
      {"trailing ", "space"},
      {"trailing", "no space"},
      {"long value", std::string(1 << 20, 'v') + "end"},
      {std::string(10000, 'k'), "long key"},
  };
  // The extremes of float: denorm_min would turn into 0 if small values were flushed, and the
  // infinities must be kept. NaN is left out because the store refuses it.
  const std::vector<float> floats = {0.1f,
                                     -3.75f,
                                     std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::lowest(),
                                     std::numeric_limits<float>::denorm_min(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     -0.0f};
  const std::vector<int32_t> ints = {0, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  std::string path = PathIn("prefs.sqlite3");
  {
    std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(path, log_);
    ASSERT_NE(store, nullptr);
    for (const Case& item : cases) store->SetString(item.key, item.value);
    // The index makes each key unique, "float 0" to "float 7", and keeps these keys apart from the
    // text cases.
    for (size_t i = 0; i < floats.size(); ++i) store->SetFloat("float " + std::to_string(i), floats[i]);
    for (size_t i = 0; i < ints.size(); ++i) store->SetInt("int " + std::to_string(i), ints[i]);
    store->EndFrame();
    EXPECT_EQ(store->PendingCount(), 0u);
  }
  std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(path, log_);
  ASSERT_NE(store, nullptr);
  for (const Case& item : cases) {
    // One case has an empty value, so presence is checked apart from the value, and the "missing"
    // default below differs from each stored string. The key is cut to 40 bytes to keep the
    // 10000-character one out of the failure message.
    ASSERT_TRUE(store->HasKey(item.key)) << item.key.substr(0, 40);
    EXPECT_EQ(store->GetString(item.key, "missing"), item.value) << item.key.substr(0, 40);
  }
  for (size_t i = 0; i < floats.size(); ++i) {
    // The default 99 is not among the tested numbers, so a lost key cannot pass as a match.
    float read = store->GetFloat("float " + std::to_string(i), 99.0f);
    EXPECT_EQ(read, floats[i]) << i;
    // -0.0f compares equal to 0.0f, so only the sign bit shows whether the minus was kept.
    EXPECT_EQ(std::signbit(read), std::signbit(floats[i])) << i;
  }
  for (size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(store->GetInt("int " + std::to_string(i), 99), ints[i]) << i;
  // Counts the rows from outside: 11 texts, 8 floats and 4 ints make 23. Fewer would mean that two
  // keys were merged or that SQL inside a key or value was run.
  EXPECT_EQ(RawDatabase(path).Rows("SELECT count(*) FROM prefs"),
            std::vector<std::string>{std::to_string(cases.size() + floats.size() + ints.size())});
  EXPECT_EQ(ErrorCount(), 0u);
}

TEST_F(PreferenceStoreTest, NanIsRefusedAndTheKeyKeepsItsValue) {
  std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(":memory:", log_);
  ASSERT_NE(store, nullptr);
  store->SetFloat("volume", 0.5f);
  // Empties the pending set, so that the zero count at the end proves the refused writes queued
  // nothing.
  store->Save();
  store->SetFloat("volume", std::numeric_limits<float>::quiet_NaN());
  store->SetFloat("fresh", std::nanf(""));
  EXPECT_EQ(store->GetFloat("volume"), 0.5f);
  EXPECT_FALSE(store->HasKey("fresh"));
  EXPECT_EQ(store->PendingCount(), 0u);
  // Each refused write logs its own line, for a key with a value and for a new key alike.
  EXPECT_EQ(log_.Count("refused to write NaN"), 2u);
}

TEST_F(PreferenceStoreTest, WritesReachTheFileOnlyWhenTheFrameEnds) {
  std::string path = PathIn("prefs.sqlite3");
  std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(path, log_);
  ASSERT_NE(store, nullptr);
  // A separate connection sees committed data only, which makes it the judge of what has reached
  // the file.
  RawDatabase outside(path);
  store->SetString("a", "1");
  store->SetInt("b", 2);
  store->SetInt("b", 3);
  // Pending changes are counted by key, not by call: "a" once and "b" once, although "b" was set
  // twice.
  EXPECT_EQ(store->PendingCount(), 2u);
  // The query itself succeeds, so Open has already created the table; only the rows are held back.
  EXPECT_EQ(outside.Rows("SELECT count(*) FROM prefs"), std::vector<std::string>{"0"});
  store->EndFrame();
  EXPECT_EQ(store->PendingCount(), 0u);
  EXPECT_EQ(outside.Rows("SELECT key, value FROM prefs ORDER BY key"), (std::vector<std::string>{"a|1", "b|3"}));

  // Reads come from memory: a change made behind the store's back is not seen until it reopens.
  ASSERT_EQ(outside.Exec("UPDATE prefs SET value = 'outside' WHERE key = 'a'"), SQLITE_OK);
  EXPECT_EQ(store->GetString("a"), "1");

  store->DeleteAll();
  store->SetString("c", "after clear");
  // The clear counts as one change and "c" as another. The removed "a" and "b" are not counted one
  // by one, which would give 3.
  EXPECT_EQ(store->PendingCount(), 2u);
  store->EndFrame();
  // The commit must clear the table before it writes "c"; the other way round would wipe the new
  // row too.
  EXPECT_EQ(outside.Rows("SELECT key, value FROM prefs"), std::vector<std::string>{"c|after clear"});
  EXPECT_EQ(ErrorCount(), 0u);
}

TEST_F(PreferenceStoreTest, FailedCommitIsLoggedKeptAndRetried) {
  std::string path = PathIn("prefs.sqlite3");
  std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(path, log_);
  ASSERT_NE(store, nullptr);
  RawDatabase locker(path);
  // BEGIN IMMEDIATE takes the write lock at once and holds it until the ROLLBACK below, so a
  // commit by the store in between has to fail.
  ASSERT_EQ(locker.Exec("BEGIN IMMEDIATE"), SQLITE_OK);

  store->EndFrame();  // nothing pending: no transaction, so the lock is not even noticed
  EXPECT_EQ(ErrorCount(), 0u);

  store->SetString("UID", "U1");
  store->EndFrame();
  EXPECT_EQ(ErrorCount(), 1u);
  EXPECT_TRUE(log_.Contains("cannot save 1 changed keys"));
  EXPECT_TRUE(log_.Contains(path));
  // A failed commit loses nothing: the change stays pending for the next frame and can still be
  // read from memory.
  EXPECT_EQ(store->PendingCount(), 1u);
  EXPECT_EQ(store->GetString("UID"), "U1");

  store->SetInt("Level", 2);
  store->EndFrame();  // fails again for the same reason: not logged every frame
  EXPECT_EQ(ErrorCount(), 1u);
  // "UID" carried over from the failed frame plus the new "Level".
  EXPECT_EQ(store->PendingCount(), 2u);

  ASSERT_EQ(locker.Exec("ROLLBACK"), SQLITE_OK);
  store->EndFrame();
  EXPECT_EQ(store->PendingCount(), 0u);
  // The two failures are the frame with "UID" and the frame with "UID" and "Level"; the empty
  // frame before them tried nothing and is not counted.
  EXPECT_TRUE(log_.Contains("saved after 2 failed attempts"));
  EXPECT_EQ(locker.Rows("SELECT key, value FROM prefs ORDER BY key"),
            (std::vector<std::string>{"Level|2", "UID|U1"}));
}

TEST_F(PreferenceStoreTest, FileLayoutIsTheDocumentedOne) {
  std::string path = PathIn("prefs.sqlite3");
  {
    std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(path, log_);
    ASSERT_NE(store, nullptr);
    store->SetString("user_name", "Ann");
    store->SetInt("Level", 3);
    store->SetFloat("volume", 0.25f);
    store->SetFloat("third", 1.0f / 3.0f);
  }
  RawDatabase file(path);
  EXPECT_EQ(file.Rows("PRAGMA user_version"), std::vector<std::string>{"1"});
  EXPECT_EQ(file.Rows("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  // SQLite keeps the text of CREATE TABLE as it was written, so even a changed space in the schema
  // fails here. The single row also shows that there is no other table or index; WITHOUT ROWID is
  // what avoids an automatic index for the text primary key.
  EXPECT_EQ(file.Rows("SELECT sql FROM sqlite_schema"),
            std::vector<std::string>{
                "CREATE TABLE prefs(\n"
                "  key TEXT PRIMARY KEY NOT NULL,\n"
                "  kind TEXT NOT NULL CHECK(kind IN ('string', 'int', 'float')),\n"
                "  value NOT NULL,\n"
                "  CHECK((kind = 'string' AND typeof(value) = 'text')\n"
                "     OR (kind = 'int' AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647)\n"
                "     OR (kind = 'float' AND typeof(value) = 'real'))\n"
                ") WITHOUT ROWID"});
  // The float nearest to 1/3 is stored as a double and printed with 15 digits, hence
  // 0.333333343267441. Keys sort by byte value, so the capital "Level" comes before the lower-case
  // names.
  EXPECT_EQ(file.Rows("SELECT key, kind, typeof(value), value FROM prefs ORDER BY key"),
            (std::vector<std::string>{"Level|int|integer|3", "third|float|real|0.333333343267441",
                                      "user_name|string|text|Ann", "volume|float|real|0.25"}));
  // The checks keep an operator's hand edits to the value rules.
  EXPECT_EQ(file.Exec("INSERT INTO prefs VALUES('bad', 'int', 'text')"), SQLITE_CONSTRAINT);
  // 2147483648 is one more than the largest int32_t, so it is an integer to SQLite but fails the
  // range check.
  EXPECT_EQ(file.Exec("INSERT INTO prefs VALUES('bad', 'int', 2147483648)"), SQLITE_CONSTRAINT);
  EXPECT_EQ(file.Exec("INSERT INTO prefs VALUES('bad', 'bool', 1)"), SQLITE_CONSTRAINT);

  // Rows an operator adds with the sqlite3 tool are read back.
  ASSERT_EQ(file.Exec("INSERT INTO prefs VALUES('Win', 'int', 4), ('UID', 'string', 'U9'), ('fov', 'float', 70.0)"),
            SQLITE_OK);
  std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(path, log_);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->GetInt("Win"), 4);
  EXPECT_EQ(store->GetString("UID"), "U9");
  EXPECT_EQ(store->GetFloat("fov"), 70.0f);
  // A double holds any float exactly, so the value comes back equal, unlike the rounded text in
  // the row listing.
  EXPECT_EQ(store->GetFloat("third"), 1.0f / 3.0f);
  EXPECT_EQ(ErrorCount(), 0u);
}

TEST_F(PreferenceStoreTest, NoStoreWhenTheFileCannotBeOpenedAtAll) {
  // A plain file stands where the first path needs a folder, so neither the folder nor the
  // database can be created.
  WriteFile(PathIn("plain-file"), "not a folder");
  std::filesystem::create_directory(PathIn("a-folder"));
  for (std::string path : {PathIn("plain-file/prefs.sqlite3"), PathIn("a-folder")}) {
    SCOPED_TRACE(path);
    // Drops the errors of the previous path, so that each path has to log its own.
    log_.ClearCapture();
    EXPECT_EQ(PreferenceStore::Open(path, log_), nullptr);
    EXPECT_GE(ErrorCount(), 1u);
    EXPECT_TRUE(log_.Contains(path + " cannot be opened"));
  }
  // Neither is mistaken for a damaged store and moved.
  EXPECT_EQ(ReadFile(PathIn("plain-file")), "not a folder");
  EXPECT_TRUE(std::filesystem::is_directory(PathIn("a-folder")));
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos);
}

// Sets (or unsets, for nullptr) an environment variable for the life of the guard.
class EnvironmentVariable {
 public:
  // Copies the old value into a string, because the pointer from getenv may stop being valid once
  // the variable is changed.
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) old_ = old;
    // Keeps "was unset" apart from "was empty", so the destructor can restore either state.
    hadOld_ = old != nullptr;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvironmentVariable() {
    if (hadOld_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; string literals do.
  const char* name_;
  std::string old_;
  bool hadOld_ = false;
};

TEST(PreferenceStoreDefaultPath, FollowsXdgDataHome) {
  struct Case {
    const char* dataHome;
    const char* expected;
  };
  // Only an absolute XDG_DATA_HOME is used. Unset, empty and relative values all fall back to
  // .local/share under HOME.
  const Case cases[] = {
      {"/data/alice", "/data/alice/morkel/prefs.sqlite3"},
      {nullptr, "/home/alice/.local/share/morkel/prefs.sqlite3"},
      {"", "/home/alice/.local/share/morkel/prefs.sqlite3"},
      {"relative/data", "/home/alice/.local/share/morkel/prefs.sqlite3"},
  };
  // Pins HOME so that the fallback paths do not depend on the machine running the test.
  EnvironmentVariable home("HOME", "/home/alice");
  for (const Case& item : cases) {
    // Made anew in each pass, so every case starts from the restored variable and not from the
    // previous case's value.
    EnvironmentVariable dataHome("XDG_DATA_HOME", item.dataHome);
    EXPECT_EQ(PreferenceStore::DefaultPath(), item.expected) << (item.dataHome ? item.dataHome : "(unset)");
  }
}

}  // namespace
}  // namespace morkel::prefs_test
