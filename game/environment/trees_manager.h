// trees_manager.h: players fell the terrain's trees. It sits on the terrain's collider object, which
// weapon rays and explosions send "OnHit" to. The server keeps a damage record per tree; a tree whose
// hit points run out leaves the terrain's tree set, wood pickups scatter round the hit point, and the
// list of removed trees goes to every peer through the environment component, which hands it back here
// on each one (late joiners too). Every ResetTime seconds, and at quit, every tree grows back. Felled
// trees are not kept between runs.
//
// Removed-tree list text: each index followed by ",", in the order of removal ("12,40,12,"). Each
// index is the tree's place in the set at the moment it went, and every removal shifts the later trees
// down by one, so the list is the initial set with these removals applied one after the other.
#pragma once

#include "game/combat/damage_package.h"
#include "runtime/core/core.h"
#include "runtime/terrain/heightfield.h"

#include <cstdint>
#include <string>
#include <vector>

namespace morkel {

class EnvironmentManager;

// The damage record of one tree, by its place in the current tree set.
struct Logger {
  int32_t index = 0;
  int32_t HP = 0;
};

class TreesManager : public Component {
  MORKEL_COMPONENT(TreesManager, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  // Finds the terrain (its own object's, else the first in the scene), copies its tree set and starts
  // the regrowth timer.
  void Start() override;
  // Lets the next hit through, and on the regrowth period brings every tree back (server).
  void Update() override;
  // The terrain's tree set goes back to the initial one.
  void OnApplicationQuit() override;

  // Receiver of "OnHit": on the server, the first hit of a frame reaches the trees.
  void OnHit(DamagePackage dm);
  // Applies a hit to every tree whose base is less than BlastArea away horizontally, by index, until
  // one falls; a falling tree drops its wood and leaves the set.
  void Cuttree(Vec3 position, int32_t damage);
  // Opens a record for the tree at `index` unless it has one; true when one was opened.
  bool LoggerChecker(int32_t index);
  // True when the tree at `index` falls: its first hit only opens the record, later ones take their
  // damage until fewer than 1 hit point is left.
  bool LoggerApplyDamage(int32_t damage, int32_t index);
  // Spawns DropNum WoodDrop pickups on the ground within DropArea of `position`.
  void Drop(Vec3 position);
  // The ground below `position` (within 1000 metres), else `position`.
  Vec3 DetectGround(Vec3 position) const;
  // Server: takes the tree out and publishes the list.
  void SendARemovedTree(int32_t index);
  // Takes the tree at `index` out of the terrain's set; an index outside it removes nothing.
  void RemoveATrees(int32_t index);
  std::string GetRemovedTrees() const;
  // Any peer: the terrain's set := the initial set with the listed removals. A list naming a place
  // outside the set leaves the set as it was (logged once).
  void UpdateRemovedTrees(const std::string& text);
  // Empties the list and the records and puts the initial tree set back.
  void ResetTrees();
  void BackupTree();
  // Publishes the current list (has an effect only on the server).
  void OnClientStart();

  int32_t TreeHP = 200;
  int32_t DropNum = 10;
  float DropArea = 3;
  Ref<Heightfield> terrain;
  float BlastArea = 0.5f;
  Ref<GameObject> WoodDrop;
  float ResetTime = 600;
  std::vector<int32_t> RemovedIndexList;
  std::vector<Logger> Loggers;
  std::vector<TreeInstance> treesBackup;
  bool hited = false;
  double timeTemp = 0;

 private:
  // The environment component when it runs on the server, else nullptr.
  EnvironmentManager* ServerEnvironment() const;

  Transient<bool> badListLogged_;
};

}  // namespace morkel
