// environment_manager.cpp: publishing the time of day and relaying the felled-tree list.
#include "game/environment/environment_manager.h"

#include "game/environment/trees_manager.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(EnvironmentManager);

MORKEL_NET_TABLE(EnvironmentManager, NetSync("dayTimeSync", &EnvironmentManager::dayTimeSync),
                 NetSync("TreesCutData", &EnvironmentManager::TreesCutData, &EnvironmentManager::OnTreesChanged));

void EnvironmentManager::Start() { FindTrees(); }

TreesManager* EnvironmentManager::FindTrees() {
  if (!Trees) Trees = GetGameObject().GetRuntime()->FindObjectOfType<TreesManager>();
  return Trees.Get();
}

void EnvironmentManager::OnStartClient() {
  Base::OnStartClient();
  if (IsServer()) return;
  if (TreesManager* trees = FindTrees()) trees->UpdateRemovedTrees(TreesCutData);
}

void EnvironmentManager::OnStartLocalPlayer() {
  Base::OnStartLocalPlayer();
  if (TreesManager* trees = FindTrees()) trees->OnClientStart();
}

void EnvironmentManager::UpdateTrees(const std::string& treecutdata) {
  if (IsServer()) SetSyncVar(&EnvironmentManager::TreesCutData, treecutdata);
}

void EnvironmentManager::OnTreesChanged(std::string treecutdata) {
  TreesCutData = std::move(treecutdata);
  if (TreesManager* trees = FindTrees()) trees->UpdateRemovedTrees(TreesCutData);
}

}  // namespace morkel
