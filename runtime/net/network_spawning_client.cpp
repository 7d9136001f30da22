// network_spawning_client.cpp: scenes and the client side of spawning: scene ids, loading the
// server's scene, readying the placed objects, and the spawn, destroy and owner messages a server
// sends.
#include "runtime/net/network_spawning.h"

#include "runtime/core/lifecycle.h"
#include "runtime/core/scene.h"
#include "runtime/core/templates.h"
#include "runtime/net/network_peers.h"
#include "runtime/net/network_replication.h"
#include "runtime/net/protocol.h"

#include <functional>

namespace morkel {

// ---------------- scenes ----------------

void Network::Spawning::OnSceneLoaded(const std::string& sceneName) {
  Runtime& runtime = net_.runtime_;
  if (!runtime.LoadedScenes().empty()) AssignSceneIds(*runtime.LoadedScenes().front());
  scenesWithIds_.clear();
  for (const auto& scene : runtime.LoadedScenes()) scenesWithIds_.insert(scene.get());
  // The name must match the server's own scene, so the load of some other scene doesn't end the
  // wait. The order matters: scene objects are spawned first, then the listener hears of the
  // scene, then waiting connections are made ready, so they find the placed objects already
  // spawned.
  if (net_.serverActive_ && net_.serverSceneLoading_ && sceneName == net_.networkScene_) {
    net_.serverSceneLoading_ = false;
    SpawnSceneObjects();
    if (net_.listener_) net_.listener_->ServerSceneLoaded(sceneName);
    net_.peers_->ReadyWaiting();
    // A host's client shares this load. The clientLoadedScene_ check keeps it from being announced
    // twice if one of the calls above already did so.
    if (net_.peers_->Local() && net_.clientActive_ && !net_.clientLoadedScene_) ClientSceneLoaded();
  } else if (net_.clientActive_ && !net_.peers_->Local() && !clientSceneLoading_.empty() &&
             sceneName == clientSceneLoading_) {
    // Cleared before the call, so that a scene change begun from the listener's callback can set
    // the name anew without losing it here.
    clientSceneLoading_.clear();
    ClientSceneLoaded();
  }
}

// The insert succeeds only for a scene not yet in the set, so repeated calls leave numbered scenes
// alone.
void Network::Spawning::AssignMissingSceneIds() {
  for (const auto& scene : net_.runtime_.LoadedScenes())
    if (scenesWithIds_.insert(scene.get()).second) AssignSceneIds(*scene);
}

namespace {
// Lists an object before its children, in child order. The occurrence counts in AssignSceneIds
// depend on this order being the same on every machine.
void CollectPlaced(GameObject& object, const std::string& path, std::vector<std::pair<NetworkIdentity*, std::string>>& out) {
  if (NetworkIdentity* identity = object.GetComponent<NetworkIdentity>()) out.emplace_back(identity, path);
  for (const auto& child : object.Children()) CollectPlaced(*child, path + "/" + child->Name(), out);
}
}  // namespace

// Every machine loads the same scene file, so the scene's name and each placed object's path (with
// a count for objects of the same path) give the same id everywhere.
void Network::Spawning::AssignSceneIds(Scene& scene) {
  std::vector<std::pair<NetworkIdentity*, std::string>> placed;
  for (const auto& root : scene.Roots()) CollectPlaced(*root, root->Name(), placed);
  std::map<std::string, int> seen;
  std::set<uint32_t> used;
  for (auto& [identity, path] : placed) {
    // Counted before the skip below, so an object that already has an id still uses up its place
    // and the later ones keep their keys. Two objects at "Level/Door" in scene "Main" get the keys
    // "Main:Level/Door" and "Main:Level/Door#1".
    int occurrence = seen[path]++;
    if (identity->live_->netId != 0 || identity->live_->sceneId != 0) {
      used.insert(identity->live_->sceneId);
      continue;
    }
    std::string key = scene.Name() + ":" + path + (occurrence ? "#" + std::to_string(occurrence) : "");
    uint32_t id = NameHash(key);
    // 0 stands for "no scene id" and kInvalidNetId is reserved, so a hash that lands on either
    // becomes 1.
    if (id == 0 || id == kInvalidNetId) id = 1;
    // The object listed first keeps the id. The other stays at scene id 0, which
    // PrepareSceneObjects passes over.
    if (!used.insert(id).second) {
      net_.runtime_.GetLog().Error("Network: placed object '" + path +
                                   "' shares its scene id with another; it stays local");
      continue;
    }
    identity->live_->sceneId = id;
  }
}

// Reached from OnSceneLoaded, or straight from HandleSceneChange when nothing needs loading. A
// host skips the preparation because its placed objects are the server's own. With a listener set,
// ClientReady() is not called here.
void Network::Spawning::ClientSceneLoaded() {
  if (!net_.peers_->Local()) PrepareSceneObjects();
  net_.clientLoadedScene_ = true;
  NetworkConnection* connection = net_.peers_->ToServer();
  if (!connection) return;
  if (net_.listener_) net_.listener_->ClientSceneLoaded(*connection);
  else net_.peers_->ClientReady();
}

// The placed objects of a client's scene wait, inactive, until the server gives them; server-only
// ones are removed.
void Network::Spawning::PrepareSceneObjects() {
  sceneObjects_.clear();
  // Objects are gathered first and destroyed or deactivated afterwards, so the walk never runs
  // over a hierarchy that is changing.
  std::vector<NetworkIdentity*> placed;
  std::function<void(GameObject&)> collect = [&](GameObject& object) {
    if (auto* identity = object.GetComponent<NetworkIdentity>())
      if (identity->live_->sceneId != 0 && identity->live_->netId == 0) placed.push_back(identity);
    for (const auto& child : object.Children()) collect(*child);
  };
  // Must come before the walk, which takes only objects with a nonzero scene id that are not
  // spawned yet.
  AssignMissingSceneIds();
  for (const auto& scene : net_.runtime_.LoadedScenes())
    for (const auto& root : scene->Roots()) collect(*root);
  for (NetworkIdentity* identity : placed) {
    if (identity->ServerOnly) {
      net_.runtime_.Destroy(&identity->GetGameObject());
      continue;
    }
    // HandleSpawn looks placed objects up here by the scene id in the server's message.
    sceneObjects_[identity->live_->sceneId] = Ref<NetworkIdentity>(identity);
  }
  for (auto& [sceneId, ref] : sceneObjects_)
    if (NetworkIdentity* identity = ref.Get()) identity->GetGameObject().SetActive(false);
}

// ---------------- messages from the server ----------------

void Network::Spawning::HandleSceneChange(NetworkConnection& from, NetReader& reader) {
  std::string sceneName;
  // Scene names share the byte limit of template ids. Bytes left over after the name also make the
  // message invalid.
  if (!reader.ReadString(sceneName, kMaxTemplateIdBytes) || !reader.AtEnd()) {
    net_.peers_->Reject(from, "SceneChange", reader.Ok() ? "bytes after the message" : reader.Error());
    return;
  }
  net_.clientReady_ = false;
  net_.clientLoadedScene_ = false;
  // No load will follow in this case, so OnSceneLoaded would not report it and the client must go
  // on from here.
  if (sceneName.empty() || sceneName == net_.runtime_.ActiveSceneName()) {
    ClientSceneLoaded();
    return;
  }
  // Set before LoadScene, since OnSceneLoaded compares against it to recognise the server's scene.
  clientSceneLoading_ = sceneName;
  net_.runtime_.LoadScene(sceneName);
}

void Network::Spawning::HandleSpawnBegin(NetworkConnection& from, NetReader& reader) {
  if (!reader.AtEnd()) return net_.peers_->Reject(from, "SpawnBegin", "bytes after the message");
  spawnBurst_ = true;
  // Starts left from a burst that never reached its end are dropped.
  burstStarts_.clear();
}

void Network::Spawning::HandleSpawnEnd(NetworkConnection& from, NetReader& reader) {
  if (!reader.AtEnd()) return net_.peers_->Reject(from, "SpawnEnd", "bytes after the message");
  spawnBurst_ = false;
  // Moved into a local list, so that code run by a starting object cannot change the list being
  // walked.
  std::vector<Ref<NetworkIdentity>> starting = std::move(burstStarts_);
  burstStarts_.clear();
  // Objects destroyed during the burst, or no longer holding a network id, are skipped. If 7 and 8
  // came in one burst, both exist before 7 starts.
  for (const auto& ref : starting)
    if (NetworkIdentity* identity = ref.Get(); identity && identity->live_->netId != 0) StartClientSide(*identity);
}

void Network::Spawning::HandleSpawn(NetworkConnection& from, NetReader& reader) {
  Peers& peers = *net_.peers_;
  Runtime& runtime = net_.runtime_;
  uint32_t netId, flags, sceneId = 0, count;
  std::string templateId;
  Vec3 position;
  Quat rotation;
  // A failed read makes the later ones fail too and leaves zero or empty values, so the single
  // Ok() check after the header covers all of them.
  reader.ReadNetId(netId);
  reader.ReadPacked(flags);
  // The placed flag decides which field follows. Flags 13 (1 + 4 + 8) mean owned, placed and
  // active, so a scene id is read and no template id.
  if (flags & spawnflags::kPlaced) reader.ReadPacked(sceneId);
  else reader.ReadString(templateId, kMaxTemplateIdBytes);
  reader.ReadVec3(position);
  reader.ReadQuat(rotation);
  reader.ReadPacked(count);
  if (!reader.Ok()) return peers.Reject(from, "Spawn", reader.Error());
  if (netId == 0) return peers.Reject(from, "Spawn", "object id 0");

  NetworkIdentity* identity = Find(netId);
  // A known id is not an error: its pose, flags and state are applied again, but it is neither
  // registered nor started a second time.
  bool fresh = identity == nullptr;
  if (fresh && (flags & spawnflags::kPlaced)) {
    auto it = sceneObjects_.find(sceneId);
    identity = it == sceneObjects_.end() ? nullptr : it->second.Get();
    // A placed object that already has a network id cannot be given a second one.
    if (!identity || identity->live_->netId != 0)
      return peers.Reject(from, "Spawn", "no placed object with scene id " + std::to_string(sceneId));
  } else if (fresh) {
    if (!IsSpawnable(templateId)) return peers.Reject(from, "Spawn", "template '" + templateId + "' is not spawnable");
    GameObject* original = runtime.Templates().Get(templateId);
    if (!original) return peers.Reject(from, "Spawn", "no template '" + templateId + "'");
    GameObject& made = runtime.Instantiate(*original, position, rotation);
    identity = made.GetComponent<NetworkIdentity>();
    if (!identity) {
      // The copy exists by now, so it must be destroyed before rejecting or it would stay in the
      // scene.
      runtime.Destroy(&made);
      return peers.Reject(from, "Spawn", "template '" + templateId + "' has no NetworkIdentity");
    }
  }
  GameObject& object = identity->GetGameObject();
  if (flags & spawnflags::kPlaced) object.SetActive((flags & spawnflags::kActive) != 0);
  // A new copy got its pose from Instantiate; placed and already known objects still have to be
  // moved.
  if (!fresh || (flags & spawnflags::kPlaced)) object.GetTransform().SetPositionAndRotation(position, rotation);
  NetworkIdentity::Live& live = *identity->live_;
  // Registered before its states are read, so the object can already be found by its id during the
  // read.
  if (fresh) {
    live.network = &net_;
    live.netId = netId;
    live.onClient = true;
    CollectBehaviours(*identity);
    spawned_[netId] = Ref<NetworkIdentity>(identity);
  }
  live.owned = (flags & spawnflags::kOwned) != 0;
  live.localPlayer = (flags & spawnflags::kPlayer) != 0;

  // The object may be gone once its states are read; the Ref shows that where a plain pointer
  // would dangle.
  Ref<NetworkIdentity> alive(identity);
  net_.replication_->ReadFullStates(from, reader, *identity, count);
  if (!alive || !fresh) return;
  // References that waited for this id are settled before the object's client side starts.
  net_.replication_->ResolvePendingRefs(netId, object);
  if (spawnBurst_) burstStarts_.emplace_back(identity);
  else StartClientSide(*identity);
}

void Network::Spawning::HandleDestroy(NetworkConnection& from, NetReader& reader) {
  uint32_t netId;
  if (!reader.ReadNetId(netId) || !reader.AtEnd())
    return net_.peers_->Reject(from, "Destroy", reader.Ok() ? "bytes after the message" : reader.Error());
  NetworkIdentity* identity = Find(netId);
  if (!identity) return;  // destroyed here already
  // Taken out of the map first, so code that runs during the destruction no longer finds the
  // object under this id.
  spawned_.erase(netId);
  net_.runtime_.Destroy(&identity->GetGameObject());
}

void Network::Spawning::HandleOwner(NetworkConnection& from, NetReader& reader) {
  uint32_t netId, flags;
  reader.ReadNetId(netId);
  reader.ReadPacked(flags);
  if (!reader.Ok() || !reader.AtEnd())
    return net_.peers_->Reject(from, "Owner", reader.Ok() ? "bytes after the message" : reader.Error());
  NetworkIdentity* identity = Find(netId);
  if (!identity) return;
  NetworkIdentity::Live& live = *identity->live_;
  // The old flags are kept to call only for changes. Flags 3 on an object that had neither call
  // OnStartAuthority and then OnStartLocalPlayer on each behaviour; the same message again calls
  // nothing.
  bool wasOwned = live.owned;
  bool wasPlayer = live.localPlayer;
  live.owned = (flags & spawnflags::kOwned) != 0;
  live.localPlayer = (flags & spawnflags::kPlayer) != 0;
  // Before the client side has started, as within a spawn burst, only the flags are stored.
  if (!live.clientStarted) return;
  Ref<NetworkIdentity> alive(identity);
  Lifecycle& lifecycle = net_.runtime_.GetLifecycle();
  for (NetworkBehaviour* behaviour : identity->Behaviours()) {
    // A callback may destroy the object, so it is checked again before each behaviour.
    if (!behaviour || !alive) continue;
    if (!wasOwned && live.owned) lifecycle.Call(*behaviour, "OnStartAuthority", [&] { behaviour->OnStartAuthority(); });
    if (wasOwned && !live.owned) lifecycle.Call(*behaviour, "OnStopAuthority", [&] { behaviour->OnStopAuthority(); });
    if (!wasPlayer && live.localPlayer)
      lifecycle.Call(*behaviour, "OnStartLocalPlayer", [&] { behaviour->OnStartLocalPlayer(); });
  }
}

}  // namespace morkel
