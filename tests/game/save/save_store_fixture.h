// save_store_fixture.h: a game runtime on a real store file that a test can close and open again,
// with a game manager (user U1, name Player1), the save store and a level entered by name.
#pragma once

#include "game/character/character_system.h"
#include "game/save/player_save.h"
#include "runtime/core/core.h"
#include "runtime/prefs/prefs.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace morkel::test {

class SaveStoreTest : public ::testing::Test {
 protected:
  SaveStoreTest() { Open(); }
  ~SaveStoreTest() override { Close(); }

  // A runtime on the store file, in level `level` (the item catalogue of the character fixtures).
  void Open(const std::string& level = "field");
  // Steps a frame (the store commits it) and shuts the runtime down.
  void Close();
  void Reopen(const std::string& level = "field") {
    Close();
    Open(level);
  }
  // Another level, the managers made again in it.
  void Enter(const std::string& level);
  // A fresh character of user U1 at `position`, with three apples as its starter items.
  CharacterSystem& Character(Vec3 position = {0, 0, 0});
  PlayerSave& Save() { return *save_; }
  PreferenceStore& Store() { return runtime_->Prefs(); }
  std::string StorePath() const { return dir_.File("prefs.sqlite3"); }

  TempDir dir_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<RuntimeScope> scope_;
  PlayerSave* save_ = nullptr;
};

}  // namespace morkel::test
