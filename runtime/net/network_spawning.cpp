// network_spawning.cpp: spawning on the server: network identities and their ids, spawnable
// templates, spawn and destroy messages, the start hooks, owners and player objects, and what becomes
// of the spawned objects when a server or client stops.
#include "runtime/net/network_spawning.h"

#include "runtime/core/lifecycle.h"
#include "runtime/core/scene.h"
#include "runtime/net/network_peers.h"
#include "runtime/net/network_replication.h"
#include "runtime/net/protocol.h"

#include <functional>

namespace morkel {

// ---------------- identities ----------------

NetworkIdentity* Network::Spawning::Find(uint32_t netId) const {
  // Returns null both for an unknown id and for an entry whose object has since been destroyed, so
  // callers need only one test.
  auto it = spawned_.find(netId);
  return it == spawned_.end() ? nullptr : it->second.Get();
}

void Network::Spawning::RegisterSpawnable(const std::string& templateId) {
  if (!templateId.empty()) spawnables_.insert(templateId);
}

// Returns the identity and its behaviours to their unspawned state without running hooks or
// sending anything. It does not touch spawned_; each caller removes the entry or clears the map
// itself.
void Network::Spawning::Forget(NetworkIdentity& identity) {
  for (NetworkBehaviour* behaviour : identity.Behaviours())
    if (behaviour) *behaviour->live_ = NetworkBehaviour::Live{};
  // The scene id is carried across the reset because it marks an object placed in a scene. Losing
  // it would make Spawn treat the object as one made from a template.
  uint32_t sceneId = identity.live_->sceneId;
  *identity.live_ = NetworkIdentity::Live{};
  identity.live_->sceneId = sceneId;
}

// Rebuilds the list from scratch on each spawn. The position in it becomes the behaviour's index,
// with an object's components numbered before those of its children: three on the root and one on
// a child give 0 to 3.
void Network::Spawning::CollectBehaviours(NetworkIdentity& identity) {
  auto& list = identity.live_->behaviours;
  list.clear();
  std::function<void(GameObject&)> collect = [&](GameObject& object) {
    for (const auto& component : object.Components())
      if (auto* behaviour = dynamic_cast<NetworkBehaviour*>(component.get())) {
        behaviour->live_->index = static_cast<int>(list.size());
        behaviour->live_->identity = &identity;
        list.emplace_back(behaviour);
      }
    // The walk stops at a child that has its own identity, so no behaviour is listed under two
    // identities.
    for (const auto& child : object.Children())
      if (!child->GetComponent<NetworkIdentity>()) collect(*child);
  };
  collect(identity.GetGameObject());
}

void Network::Spawning::StartServerSide(NetworkIdentity& identity) {
  EachBehaviour(identity, [&](NetworkBehaviour& behaviour) {
    net_.runtime_.GetLifecycle().Call(behaviour, "OnStartServer", [&] { behaviour.OnStartServer(); });
  });
}

void Network::Spawning::StartClientSide(NetworkIdentity& identity) {
  // Client hooks run once per spawn. HostClientStopped clears this flag, which lets them run again
  // when the host's client comes back.
  if (identity.live_->clientStarted) return;
  identity.live_->clientStarted = true;
  Lifecycle& lifecycle = net_.runtime_.GetLifecycle();
  // Hooks are free to destroy the object, so each later round first checks that it still exists.
  Ref<NetworkIdentity> alive(identity);
  EachBehaviour(identity, [&](NetworkBehaviour& behaviour) {
    lifecycle.Call(behaviour, "OnStartClient", [&] { behaviour.OnStartClient(); });
  });
  if (alive && identity.HasAuthority())
    EachBehaviour(identity, [&](NetworkBehaviour& behaviour) {
      lifecycle.Call(behaviour, "OnStartAuthority", [&] { behaviour.OnStartAuthority(); });
    });
  if (alive && identity.IsLocalPlayer())
    EachBehaviour(identity, [&](NetworkBehaviour& behaviour) {
      lifecycle.Call(behaviour, "OnStartLocalPlayer", [&] { behaviour.OnStartLocalPlayer(); });
    });
}

// Takes one object out of the network: hooks first, with id and owner intact, then the Destroy
// message, the owner's records, the registry and finally the state. Since Forget sets netId to 0,
// a second call returns at once, as when an unspawned object is later destroyed.
void Network::Spawning::IdentityDestroyed(NetworkIdentity& identity) {
  NetworkIdentity::Live& live = *identity.live_;
  uint32_t netId = live.netId;
  if (netId == 0) return;
  Ref<NetworkIdentity> alive(identity);
  EachBehaviour(identity, [&](NetworkBehaviour& behaviour) {
    net_.runtime_.GetLifecycle().Call(behaviour, "OnNetworkDestroy", [&] { behaviour.OnNetworkDestroy(); });
  });
  if (!alive) return;
  // Only a running server tells others. On a pure client the object just leaves the local
  // registry.
  if (live.onServer && net_.serverActive_) {
    NetWriter message;
    BeginMessage(message, static_cast<uint8_t>(MsgKind::Destroy));
    message.WriteNetId(netId);
    net_.replication_->SendToReady(identity, kReliableChannel, message, NameHash("Destroy"), "Destroy");
    if (live.owner && net_.peers_->Alive(live.owner)) {
      live.owner->owned_.erase(netId);
      if (live.owner->player_.Get() == &identity.GetGameObject()) live.owner->player_.Reset();
    }
  }
  // The entry is removed only if it still refers to this identity, so one that now belongs to
  // another object under the same id stays.
  if (auto it = spawned_.find(netId); it != spawned_.end() && it->second.Get() == &identity) spawned_.erase(it);
  Forget(identity);
}

// Objects stay in the scene as plain ones. No OnNetworkDestroy hook runs and no message is sent,
// because Forget only resets state.
void Network::Spawning::ServerStopped() {
  for (auto& [netId, ref] : spawned_)
    if (NetworkIdentity* identity = ref.Get()) Forget(*identity);
  spawned_.clear();
}

// The server goes on running, so ids, owners and the registry are kept. Only the client's half is
// undone, and StartHostClient can later run the start hooks afresh on the same objects.
void Network::Spawning::HostClientStopped() {
  clientSceneLoading_.clear();
  spawnBurst_ = false;
  burstStarts_.clear();
  for (auto& [netId, ref] : spawned_)
    if (NetworkIdentity* identity = ref.Get()) {
      identity->live_->onClient = false;
      identity->live_->clientStarted = false;
    }
}

void Network::Spawning::ClientStopped() {
  clientSceneLoading_.clear();
  spawnBurst_ = false;
  burstStarts_.clear();
  // Objects made from templates go with the session (their network destroy hook runs when they
  // are torn down); placed ones stay as plain objects.
  for (auto& [netId, ref] : spawned_) {
    NetworkIdentity* identity = ref.Get();
    if (!identity) continue;
    // Objects from templates are not forgotten here: with netId reset, IdentityDestroyed would
    // return early and their OnNetworkDestroy hook would be lost.
    if (identity->live_->sceneId == 0) {
      net_.runtime_.Destroy(&identity->GetGameObject());
      continue;
    }
    Forget(*identity);
  }
  spawned_.clear();
  sceneObjects_.clear();
}

// ---------------- spawning ----------------

bool Network::Spawning::Spawn(GameObject& object, NetworkConnection* owner) {
  Log& log = net_.runtime_.GetLog();
  if (!net_.serverActive_) {
    log.Error("Spawn of '" + object.Name() + "': no server runs here");
    return false;
  }
  NetworkIdentity* identity = object.GetComponent<NetworkIdentity>();
  if (!identity) {
    log.Error("Spawn of '" + object.Name() + "': the object has no NetworkIdentity");
    return false;
  }
  if (!object.IsLive() || object.GetRuntime() != &net_.runtime_) {
    log.Error("Spawn of '" + object.Name() + "': not a live object of this machine");
    return false;
  }
  // A dead owner is replaced by none and the spawn goes on. For an object already spawned, that
  // none also means its current owner is kept.
  if (owner && !net_.peers_->Alive(owner)) owner = nullptr;
  if (identity->live_->netId != 0) {
    if (owner && owner != identity->live_->owner) ChangeOwner(*identity, owner);
    return true;
  }
  // A nonzero scene id exempts placed objects, as WriteSpawn identifies them by that id and not by
  // template.
  if (identity->live_->sceneId == 0 && !IsSpawnable(object.TemplateId())) {
    log.Error("Spawn of '" + object.Name() + "': template '" + object.TemplateId() +
              "' is not registered as spawnable");
    return false;
  }
  SpawnAssigned(*identity, owner);
  return true;
}

void Network::Spawning::SpawnAssigned(NetworkIdentity& identity, NetworkConnection* owner) {
  NetworkIdentity::Live& live = *identity.live_;
  live.network = &net_;
  // The id after the last valid one is kInvalidNetId, so the counter wraps to 1, leaving 0 to mean
  // not spawned.
  live.netId = nextNetId_++;
  if (nextNetId_ == kInvalidNetId) nextNetId_ = 1;
  live.onServer = true;
  live.owner = owner;
  if (owner) owner->owned_.insert(live.netId);
  CollectBehaviours(identity);
  // Registration comes before the server hooks, so Find can already resolve the id inside
  // OnStartServer. The messages come after them, so clients receive the values those hooks set.
  spawned_[live.netId] = Ref<NetworkIdentity>(identity);
  Ref<NetworkIdentity> alive(identity);
  StartServerSide(identity);
  // If a hook destroyed the object there is nothing left to announce, and the live reference must
  // not be used any more.
  if (!alive) return;
  if (!identity.ServerOnly) {
    NetWriter message;
    for (const auto& connection : net_.peers_->List()) {
      if (!connection->ready_ || connection->local_) continue;
      WriteSpawn(message, identity, *connection);
      net_.replication_->Send(*connection, kReliableChannel, message, NameHash("Spawn"), "Spawn");
    }
  }
  // Everyone who was ready has just received the complete state, and those who become ready later
  // get it in their own Spawn message, so the changes so far need no update.
  EachBehaviour(identity, [](NetworkBehaviour& behaviour) { behaviour.ClearDirtyBits(); });
  NetworkConnection* local = net_.peers_->Local();
  if (local && local->ready_ && !identity.ServerOnly) {
    live.onClient = true;
    StartClientSide(identity);
  }
}

void Network::Spawning::SpawnSceneObjects() {
  if (!net_.serverActive_) return;
  // Two passes keep the hooks out of the tree walk. In the second, an object that an earlier hook
  // destroyed gives null, and one that a hook spawned has a nonzero id; both are skipped.
  std::vector<Ref<NetworkIdentity>> placed;
  std::function<void(GameObject&)> collect = [&](GameObject& object) {
    if (auto* identity = object.GetComponent<NetworkIdentity>())
      if (identity->live_->sceneId != 0 && identity->live_->netId == 0) placed.emplace_back(identity);
    for (const auto& child : object.Children()) collect(*child);
  };
  for (const auto& scene : net_.runtime_.LoadedScenes())
    for (const auto& root : scene->Roots()) collect(*root);
  for (const auto& ref : placed)
    if (NetworkIdentity* identity = ref.Get(); identity && identity->live_->netId == 0) SpawnAssigned(*identity, nullptr);
}

void Network::Spawning::WriteSpawn(NetWriter& writer, const NetworkIdentity& identity,
                                   const NetworkConnection& to) const {
  const NetworkIdentity::Live& live = *identity.live_;
  const GameObject& object = identity.GetGameObject();
  // Ownership is judged against the receiver and passed on to WriteFullStates, so one object can
  // yield different bytes for different connections.
  bool owned = live.owner == &to;
  uint32_t flags = (owned ? spawnflags::kOwned : 0) | (to.player_.Get() == &object ? spawnflags::kPlayer : 0);
  if (live.sceneId != 0) flags |= spawnflags::kPlaced | (object.ActiveSelf() ? spawnflags::kActive : 0);
  BeginMessage(writer, static_cast<uint8_t>(MsgKind::Spawn));
  writer.WriteNetId(live.netId);
  writer.WritePacked(flags);
  if (live.sceneId != 0) writer.WritePacked(live.sceneId);
  else writer.WriteString(object.TemplateId());
  writer.WriteVec3(object.GetTransform().Position());
  writer.WriteQuat(object.GetTransform().Rotation());
  net_.replication_->WriteFullStates(writer, identity, owned);
}

void Network::Spawning::StartHostClient() {
  // The registry is copied first because a client hook may spawn or destroy objects and change the
  // map during the loop.
  std::vector<Ref<NetworkIdentity>> objects;
  for (const auto& [netId, ref] : spawned_) objects.push_back(ref);
  for (const auto& ref : objects) {
    NetworkIdentity* identity = ref.Get();
    if (!identity || identity->ServerOnly || !identity->live_->onServer) continue;
    identity->live_->onClient = true;
    StartClientSide(*identity);
  }
}

// Sends nothing itself: the Destroy message and the owner's bookkeeping are handled by
// IdentityDestroyed.
void Network::Spawning::Destroy(GameObject& object) {
  if (!net_.serverActive_) {
    net_.runtime_.GetLog().Error("Destroy of '" + object.Name() + "' on all machines: no server runs here");
    return;
  }
  net_.runtime_.Destroy(&object);
}

void Network::Spawning::Unspawn(GameObject& object) {
  NetworkIdentity* identity = object.GetComponent<NetworkIdentity>();
  if (!net_.serverActive_ || !identity || !identity->live_->onServer) return;
  IdentityDestroyed(*identity);
}

void Network::Spawning::DestroyConnectionObjects(NetworkConnection& connection) {
  for (auto& [netId, ref] : spawned_) {
    NetworkIdentity* identity = ref.Get();
    if (!identity || identity->live_->owner != &connection) continue;
    // Detaching the object first keeps IdentityDestroyed from editing the records of this
    // connection, which are cleared together below.
    identity->live_->owner = nullptr;
    net_.runtime_.Destroy(&identity->GetGameObject());
  }
  connection.owned_.clear();
  connection.player_.Reset();
}

// ---------------- owners and players ----------------

void Network::Spawning::SendOwner(NetworkIdentity& identity, NetworkConnection& to) {
  // The local client reads the same live data, a client that is not ready will get these flags
  // with its Spawn message, and ServerOnly objects are unknown to clients.
  if (to.local_ || !to.ready_ || identity.ServerOnly) return;
  NetWriter message;
  BeginMessage(message, static_cast<uint8_t>(MsgKind::Owner));
  message.WriteNetId(identity.live_->netId);
  uint32_t flags = (identity.live_->owner == &to ? spawnflags::kOwned : 0) |
                   (to.player_.Get() == &identity.GetGameObject() ? spawnflags::kPlayer : 0);
  message.WritePacked(flags);
  net_.replication_->Send(to, kReliableChannel, message, NameHash("Owner"), "Owner");
}

void Network::Spawning::ChangeOwner(NetworkIdentity& identity, NetworkConnection* owner) {
  NetworkIdentity::Live& live = *identity.live_;
  NetworkConnection* previous = live.owner;
  if (previous == owner) return;
  // Must come before the owner changes, so that pending owner-only values go to the old owner and
  // not to the new one.
  net_.replication_->SendPendingState(identity, kReliableChannel);
  // Authority is sampled before and after the switch, and a hook runs only if the two differ.
  // Passing an object from the host to a remote client gives true then false, hence
  // OnStopAuthority.
  bool hostHadIt = identity.HasAuthority();
  if (previous) {
    previous->owned_.erase(live.netId);
    if (previous->player_.Get() == &identity.GetGameObject()) previous->player_.Reset();
  }
  live.owner = owner;
  if (owner) owner->owned_.insert(live.netId);
  // Both sides are informed: the old owner learns that its role ended, the new one that it begins.
  // Either may be null, when the object had no owner or gets none.
  for (NetworkConnection* connection : {previous, owner}) {
    if (!connection || connection->local_) continue;
    SendOwner(identity, *connection);
    net_.replication_->ResendOwnerOnly(identity, *connection);
  }
  if (!live.clientStarted) return;
  bool hostHasIt = identity.HasAuthority();
  if (hostHadIt != hostHasIt)
    EachBehaviour(identity, [&](NetworkBehaviour& behaviour) {
      net_.runtime_.GetLifecycle().Call(behaviour, hostHasIt ? "OnStartAuthority" : "OnStopAuthority", [&] {
        if (hostHasIt) behaviour.OnStartAuthority();
        else behaviour.OnStopAuthority();
      });
    });
}

void Network::Spawning::SetOwner(GameObject& object, NetworkConnection* owner) {
  NetworkIdentity* identity = object.GetComponent<NetworkIdentity>();
  if (!net_.serverActive_ || !identity || !identity->live_->onServer) return;
  // A null owner is valid and removes ownership, while a connection that is no longer alive leaves
  // everything as it was.
  if (owner && !net_.peers_->Alive(owner)) return;
  ChangeOwner(*identity, owner);
}

bool Network::Spawning::AddPlayer(NetworkConnection& connection, GameObject& object, int controllerId) {
  if (connection.player_) {
    net_.runtime_.GetLog().Error("AddPlayer: " + connection.Describe() + " already has a player object");
    return false;
  }
  return ReplacePlayer(connection, object, controllerId);
}

bool Network::Spawning::ReplacePlayer(NetworkConnection& connection, GameObject& object, int controllerId) {
  if (controllerId != 0) {
    net_.runtime_.GetLog().Error("ReplacePlayer: only player controller 0 is supported");
    return false;
  }
  NetworkIdentity* identity = object.GetComponent<NetworkIdentity>();
  if (!net_.serverActive_ || !identity || !net_.peers_->Alive(&connection)) {
    net_.runtime_.GetLog().Error("ReplacePlayer of '" + object.Name() + "': no server, identity or connection");
    return false;
  }
  GameObject* previous = connection.player_.Get();
  // Comes first because the flags in the Owner and Spawn messages, for the old object as well as
  // the new, are worked out from this reference.
  connection.player_ = &object;
  if (previous && previous != &object)
    if (NetworkIdentity* old = previous->GetComponent<NetworkIdentity>(); old && old->live_->onServer)
      SendOwner(*old, connection);
  if (identity->live_->netId == 0) {
    if (!Spawn(object, &connection)) {
      connection.player_ = previous;
      return false;
    }
    return true;
  }
  // If the connection already owns the object, ChangeOwner would return without sending, so the
  // new player flag is sent on its own.
  if (identity->live_->owner != &connection) ChangeOwner(*identity, &connection);
  else SendOwner(*identity, connection);
  // ChangeOwner runs only the authority hooks, so the local player hook for an object already
  // started on the host is called here.
  if (connection.local_ && identity->live_->clientStarted)
    EachBehaviour(*identity, [&](NetworkBehaviour& behaviour) {
      net_.runtime_.GetLifecycle().Call(behaviour, "OnStartLocalPlayer", [&] { behaviour.OnStartLocalPlayer(); });
    });
  return true;
}

}  // namespace morkel
