// network_spawning.h: the network's spawning (private to runtime/net): network identities and their
// ids, the spawnable templates, spawn and destroy messages, owners and player objects, and the scene
// objects: scene ids, the server's placed objects, and the client's loading of the server's scene.
#pragma once

#include "runtime/net/network.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace morkel {

class Network::Spawning {
 public:
  explicit Spawning(Network& network) : net_(network) {}

  template <class F>
  static void EachBehaviour(NetworkIdentity& identity, F&& visit) {
    for (NetworkBehaviour* behaviour : identity.Behaviours())
      if (behaviour) visit(*behaviour);
  }

  // ---- identities (network_spawning.cpp) ----
  NetworkIdentity* Find(uint32_t netId) const;
  // The server's spawned objects, or a pure client's, by id.
  const std::map<uint32_t, Ref<NetworkIdentity>>& Spawned() const { return spawned_; }
  // The server gave out `netId` once (it never reuses ids).
  bool IssuedOnce(uint32_t netId) const { return netId != 0 && netId < nextNetId_; }
  void RegisterSpawnable(const std::string& templateId);
  bool IsSpawnable(const std::string& templateId) const { return spawnables_.count(templateId) > 0; }
  const std::set<std::string>& Spawnables() const { return spawnables_; }
  void IdentityDestroyed(NetworkIdentity& identity);
  // The server stops: every spawned object stays here as a plain one.
  void ServerStopped();
  // The host's own client stops (the objects stay the server's) or a pure client does.
  void HostClientStopped();
  void ClientStopped();

  // ---- on the server (network_spawning.cpp) ----
  bool Spawn(GameObject& object, NetworkConnection* owner);
  void Destroy(GameObject& object);
  void Unspawn(GameObject& object);
  void SpawnSceneObjects();
  // A Spawn message with `identity`'s full state, as `to` sees it.
  void WriteSpawn(NetWriter& writer, const NetworkIdentity& identity, const NetworkConnection& to) const;
  // The host's own client became ready: the client side of every spawned object starts.
  void StartHostClient();
  void SetOwner(GameObject& object, NetworkConnection* owner);
  bool AddPlayer(NetworkConnection& connection, GameObject& object, int controllerId);
  bool ReplacePlayer(NetworkConnection& connection, GameObject& object, int controllerId);
  void DestroyConnectionObjects(NetworkConnection& connection);

  // ---- scenes and the client side (network_spawning_client.cpp) ----
  void OnSceneLoaded(const std::string& sceneName);
  // Scene ids go to the networked objects a scene holds when it loads (or, for a scene loaded before
  // this network existed, when a server or client starts).
  void AssignMissingSceneIds();
  // This machine's client has the server's scene.
  void ClientSceneLoaded();
  void HandleSceneChange(NetworkConnection& from, NetReader& reader);
  void HandleSpawnBegin(NetworkConnection& from, NetReader& reader);
  void HandleSpawnEnd(NetworkConnection& from, NetReader& reader);
  void HandleSpawn(NetworkConnection& from, NetReader& reader);
  void HandleDestroy(NetworkConnection& from, NetReader& reader);
  void HandleOwner(NetworkConnection& from, NetReader& reader);

 private:
  // Back to a plain object: the identity and its components forget the session (the scene id stays).
  static void Forget(NetworkIdentity& identity);
  void CollectBehaviours(NetworkIdentity& identity);
  void SpawnAssigned(NetworkIdentity& identity, NetworkConnection* owner);
  void StartServerSide(NetworkIdentity& identity);
  void StartClientSide(NetworkIdentity& identity);
  void SendOwner(NetworkIdentity& identity, NetworkConnection& to);
  void ChangeOwner(NetworkIdentity& identity, NetworkConnection* owner);
  void AssignSceneIds(Scene& scene);
  void PrepareSceneObjects();

  Network& net_;
  std::map<uint32_t, Ref<NetworkIdentity>> spawned_;  // the server's, or a pure client's
  uint32_t nextNetId_ = 1;
  std::set<std::string> spawnables_;
  std::set<const Scene*> scenesWithIds_;
  std::map<uint32_t, Ref<NetworkIdentity>> sceneObjects_;  // a pure client: placed objects by scene id
  std::string clientSceneLoading_;
  bool spawnBurst_ = false;
  std::vector<Ref<NetworkIdentity>> burstStarts_;
};

}  // namespace morkel
