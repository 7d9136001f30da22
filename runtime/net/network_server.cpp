// network_server.cpp: the server side: connections, readiness, spawning, owners and player objects,
// state updates and the messages that clients may send.
#include "runtime/net/network.h"

#include "runtime/core/lifecycle.h"
#include "runtime/core/scene.h"
#include "runtime/net/protocol.h"

#include <algorithm>

namespace morkel {

namespace {
// Calls visit for the entries of Behaviours() in turn and passes over null ones, so the hooks and
// writers below can take a reference without checking it.
template <class F>
void EachBehaviour(NetworkIdentity& identity, F&& visit) {
  for (NetworkBehaviour* behaviour : identity.Behaviours())
    if (behaviour) visit(*behaviour);
}

// Clearing first lets one NetWriter serve a whole run of messages, as in SetClientReady. The kind
// goes in ahead of whatever the caller appends.
void BeginMessage(NetWriter& writer, uint8_t kind) {
  writer.Clear();
  writer.WritePacked(kind);
}
}  // namespace

// ---------------- connections ----------------

void Network::ServerConnected(PeerId peer) {
  std::string address = serverTransport_->PeerAddress(peer);
  // The new peer is not in connections_ yet, so the count is taken before adding it: with a
  // maximum of 8 and 8 entries present, 8 >= 8 holds and the ninth peer is turned away.
  if (connections_.size() >= static_cast<size_t>(maxConnections_)) {
    runtime_.GetLog().Warning("Server: refused " + address + ": the server is full (" +
                              std::to_string(maxConnections_) + " connections)");
    serverTransport_->Disconnect(peer);
    return;
  }
  NetworkConnection& connection = AddConnection(peer, std::move(address), false);
  runtime_.GetLog().Info("Server: " + connection.Describe() + " connected");
  // Gives a late joiner the same SceneChange message that ServerChangeScene sends to those already
  // connected. It goes out before the listener runs, and so ahead of anything the listener sends.
  NetWriter message;
  BeginMessage(message, static_cast<uint8_t>(MsgKind::SceneChange));
  message.WriteString(networkScene_);
  Send(connection, kReliableChannel, message, NameHash("SceneChange"), "SceneChange");
  if (listener_) listener_->ServerConnected(connection);
}

// The listener is told first, while the connection still has its player and owned objects. Only
// then are those destroyed and the pointers to the connection cleared.
void Network::ServerDisconnected(NetworkConnection& connection) {
  if (listener_) listener_->ServerDisconnected(connection);
  DestroyConnectionObjects(connection);
  if (commandSender_ == &connection) commandSender_ = nullptr;
  if (localConnection_ == &connection) localConnection_ = nullptr;
  auto it = std::find_if(connections_.begin(), connections_.end(), [&](const auto& c) { return c.get() == &connection; });
  if (it == connections_.end()) return;
  // The connection moves to retired_ instead of being freed here, so the reference the caller
  // passed in still points at an object after the entry leaves connections_.
  retired_.push_back(std::move(*it));
  connections_.erase(it);
}

void Network::DestroyConnectionObjects(NetworkConnection& connection) {
  for (auto& [netId, ref] : spawned_) {
    NetworkIdentity* identity = ref.Get();
    if (!identity || identity->live_->owner != &connection) continue;
    // With the owner cleared, IdentityDestroyed skips its owner branch for this object and does
    // not reach back into the departing connection. The owned ids and the player are dropped in
    // one go after the loop.
    identity->live_->owner = nullptr;
    runtime_.Destroy(&identity->GetGameObject());
  }
  connection.owned_.clear();
  connection.player_.Reset();
}

// A Ready message has no body, so any byte left over makes it malformed and it is rejected. A
// repeat from a connection that is already ready does nothing.
void Network::HandleReady(NetworkConnection& from, NetReader& reader) {
  if (!reader.AtEnd()) {
    Reject(from, "Ready", "bytes after the message");
    return;
  }
  if (!from.ready_) ConnectionReady(from);
}

// While the server loads a scene the request is only noted in readyPending_, since the objects to
// announce are not settled yet. Otherwise a listener, if set, takes over the decision and
// SetClientReady is not called here; without one the connection becomes ready at once.
void Network::ConnectionReady(NetworkConnection& connection) {
  if (serverSceneLoading_) {
    connection.readyPending_ = true;
    return;
  }
  if (listener_) listener_->ServerReady(connection);
  else SetClientReady(connection);
}

void Network::SetClientReady(NetworkConnection& connection) {
  if (!serverActive_ || connection.ready_ || !Alive(&connection)) return;
  // Set before any object is announced. If a hook run below spawns something new, it is absent
  // from the copied list, but SpawnAssigned sees a ready connection and handles it itself.
  connection.ready_ = true;
  // A copy of the references is walked because start hooks can spawn or destroy objects and so
  // change spawned_. An object destroyed meanwhile yields null from Get() and is skipped.
  std::vector<Ref<NetworkIdentity>> objects;
  for (const auto& [netId, ref] : spawned_) objects.push_back(ref);
  // The host's client shares its objects with the server, so nothing is sent: they are marked as
  // present on the client and their client hooks run. ServerOnly objects are left out here as they
  // are for remote clients.
  if (connection.local_) {
    for (const auto& ref : objects) {
      NetworkIdentity* identity = ref.Get();
      if (!identity || identity->ServerOnly || !identity->live_->onServer) continue;
      identity->live_->onClient = true;
      StartClientSide(*identity);
    }
    return;
  }
  // A remote client gets SpawnBegin, one Spawn per object, then SpawnEnd, all on the reliable
  // channel. The same writer is reused, since BeginMessage and WriteSpawn each start it afresh.
  NetWriter message;
  BeginMessage(message, static_cast<uint8_t>(MsgKind::SpawnBegin));
  Send(connection, kReliableChannel, message, NameHash("SpawnBegin"), "SpawnBegin");
  for (const auto& ref : objects) {
    NetworkIdentity* identity = ref.Get();
    if (!identity || identity->ServerOnly) continue;
    WriteSpawn(message, *identity, connection);
    Send(connection, kReliableChannel, message, NameHash("Spawn"), "Spawn");
  }
  BeginMessage(message, static_cast<uint8_t>(MsgKind::SpawnEnd));
  Send(connection, kReliableChannel, message, NameHash("SpawnEnd"), "SpawnEnd");
}

// Clears readiness on the server's side for each connection. When the host has a local connection,
// the client-side flags of the same machine must follow, or its two halves would disagree.
void Network::SetAllClientsNotReady() {
  for (const auto& connection : connections_) connection->ready_ = false;
  if (localConnection_) {
    clientReady_ = false;
    clientLoadedScene_ = false;
  }
}

void Network::ServerChangeScene(const std::string& sceneName) {
  if (!serverActive_ || sceneName.empty()) return;
  // Readiness is withdrawn before the load starts, so spawns and state updates pass these clients
  // by until they report ready again. Setting serverSceneLoading_ ahead of LoadScene makes
  // ConnectionReady hold back any report that arrives during the load.
  SetAllClientsNotReady();
  networkScene_ = sceneName;
  serverSceneLoading_ = true;
  runtime_.LoadScene(sceneName);
  // One message is built and sent to all remote connections. The local one is skipped, because the
  // load above already happens in its own process.
  NetWriter message;
  BeginMessage(message, static_cast<uint8_t>(MsgKind::SceneChange));
  message.WriteString(sceneName);
  for (const auto& connection : connections_)
    if (!connection->local_) Send(*connection, kReliableChannel, message, NameHash("SceneChange"), "SceneChange");
}

// ---------------- spawning ----------------

void Network::CollectBehaviours(NetworkIdentity& identity) {
  // Numbers the behaviours depth first, an object's own components before its children. With two
  // behaviours on the root and one on a child, the indices are 0, 1 and 2. State messages name a
  // behaviour by this index and WriteSpawn writes states in this order, so changing the walk
  // changes the meaning of both.
  auto& list = identity.live_->behaviours;
  list.clear();
  std::function<void(GameObject&)> collect = [&](GameObject& object) {
    for (const auto& component : object.Components())
      if (auto* behaviour = dynamic_cast<NetworkBehaviour*>(component.get())) {
        behaviour->live_->index = static_cast<int>(list.size());
        behaviour->live_->identity = &identity;
        list.emplace_back(behaviour);
      }
    // A child with its own NetworkIdentity is left out with its whole subtree, because its
    // behaviours are numbered under that identity.
    for (const auto& child : object.Children())
      if (!child->GetComponent<NetworkIdentity>()) collect(*child);
  };
  collect(identity.GetGameObject());
}

void Network::StartServerSide(NetworkIdentity& identity) {
  EachBehaviour(identity, [&](NetworkBehaviour& behaviour) {
    runtime_.GetLifecycle().Call(behaviour, "OnStartServer", [&] { behaviour.OnStartServer(); });
  });
}

// Runs the hooks in a fixed order: client, then authority, then local player. The clientStarted
// flag makes a second call harmless, so both SpawnAssigned and SetClientReady may reach the same
// object.
void Network::StartClientSide(NetworkIdentity& identity) {
  if (identity.live_->clientStarted) return;
  identity.live_->clientStarted = true;
  // A hook may destroy the object, so the reference is tested again before each later round
  // touches the identity.
  Ref<NetworkIdentity> alive(identity);
  EachBehaviour(identity, [&](NetworkBehaviour& behaviour) {
    runtime_.GetLifecycle().Call(behaviour, "OnStartClient", [&] { behaviour.OnStartClient(); });
  });
  if (alive && identity.HasAuthority())
    EachBehaviour(identity, [&](NetworkBehaviour& behaviour) {
      runtime_.GetLifecycle().Call(behaviour, "OnStartAuthority", [&] { behaviour.OnStartAuthority(); });
    });
  if (alive && identity.IsLocalPlayer())
    EachBehaviour(identity, [&](NetworkBehaviour& behaviour) {
      runtime_.GetLifecycle().Call(behaviour, "OnStartLocalPlayer", [&] { behaviour.OnStartLocalPlayer(); });
    });
}

bool Network::Spawn(GameObject& object, NetworkConnection* owner) {
  if (!serverActive_) {
    runtime_.GetLog().Error("Spawn of '" + object.Name() + "': no server runs here");
    return false;
  }
  NetworkIdentity* identity = object.GetComponent<NetworkIdentity>();
  if (!identity) {
    runtime_.GetLog().Error("Spawn of '" + object.Name() + "': the object has no NetworkIdentity");
    return false;
  }
  if (!object.IsLive() || object.GetRuntime() != &runtime_) {
    runtime_.GetLog().Error("Spawn of '" + object.Name() + "': not a live object of this machine");
    return false;
  }
  // A connection that is no longer alive counts as no owner: the object is still spawned, but
  // unowned.
  if (owner && !Alive(owner)) owner = nullptr;
  // A nonzero netId means the object is already spawned, which counts as success. A null owner
  // then leaves the present owner in place; taking ownership away needs SetOwner.
  if (identity->live_->netId != 0) {
    if (owner && owner != identity->live_->owner) ChangeOwner(*identity, owner);
    return true;
  }
  // Objects placed in a scene are announced by scene id, so only the others need a registered
  // template.
  if (identity->live_->sceneId == 0 && !IsSpawnable(object.TemplateId())) {
    runtime_.GetLog().Error("Spawn of '" + object.Name() + "': template '" + object.TemplateId() +
                            "' is not registered as spawnable");
    return false;
  }
  SpawnAssigned(*identity, owner);
  return true;
}

void Network::SpawnAssigned(NetworkIdentity& identity, NetworkConnection* owner) {
  NetworkIdentity::Live& live = *identity.live_;
  live.network = this;
  live.netId = nextNetId_++;
  // Zero marks an identity that is not spawned, so after the counter reaches kInvalidNetId it
  // restarts at 1 and not at 0.
  if (nextNetId_ == kInvalidNetId) nextNetId_ = 1;
  live.onServer = true;
  live.owner = owner;
  if (owner) owner->owned_.insert(live.netId);
  // Behaviours are numbered and the identity is registered before OnStartServer runs, so hooks
  // work on a complete entry. Values they set are then part of the first Spawn message, which is
  // written afterwards.
  CollectBehaviours(identity);
  spawned_[live.netId] = Ref<NetworkIdentity>(identity);
  Ref<NetworkIdentity> alive(identity);
  StartServerSide(identity);
  if (!alive) return;
  if (!identity.ServerOnly) {
    NetWriter message;
    for (const auto& connection : connections_) {
      if (!connection->ready_ || connection->local_) continue;
      WriteSpawn(message, identity, *connection);
      Send(*connection, kReliableChannel, message, NameHash("Spawn"), "Spawn");
    }
  }
  // The Spawn messages carried the full state, so changes made up to now need no separate update.
  // Without this, FlushState would send them a second time.
  EachBehaviour(identity, [](NetworkBehaviour& behaviour) { behaviour.ClearDirtyBits(); });
  // If the local client is not ready yet, this step is left to SetClientReady, which starts the
  // objects spawned by then.
  if (localConnection_ && localConnection_->ready_ && !identity.ServerOnly) {
    live.onClient = true;
    StartClientSide(identity);
  }
}

void Network::SpawnSceneObjects() {
  if (!serverActive_) return;
  // Candidates are gathered first and spawned afterwards, so hooks do not run while the scene
  // trees are being walked. The netId is checked again below because a hook of one object may
  // already have spawned another from the list.
  std::vector<Ref<NetworkIdentity>> placed;
  std::function<void(GameObject&)> collect = [&](GameObject& object) {
    if (auto* identity = object.GetComponent<NetworkIdentity>())
      if (identity->live_->sceneId != 0 && identity->live_->netId == 0) placed.emplace_back(identity);
    for (const auto& child : object.Children()) collect(*child);
  };
  for (const auto& scene : runtime_.LoadedScenes())
    for (const auto& root : scene->Roots()) collect(*root);
  for (const auto& ref : placed)
    if (NetworkIdentity* identity = ref.Get(); identity && identity->live_->netId == 0) SpawnAssigned(*identity, nullptr);
}

void Network::WriteSpawn(NetWriter& writer, const NetworkIdentity& identity, const NetworkConnection& to) const {
  const NetworkIdentity::Live& live = *identity.live_;
  const GameObject& object = identity.GetGameObject();
  bool owned = live.owner == &to;
  // The flags depend on the receiver, which is why the message is written anew for each
  // connection. For a placed, active object sent to its owner as the player, all four flags are
  // set; other clients get just kPlaced and kActive.
  uint32_t flags = (owned ? spawnflags::kOwned : 0) | (to.player_.Get() == &object ? spawnflags::kPlayer : 0);
  if (live.sceneId != 0) flags |= spawnflags::kPlaced | (object.ActiveSelf() ? spawnflags::kActive : 0);
  BeginMessage(writer, static_cast<uint8_t>(MsgKind::Spawn));
  writer.WriteNetId(live.netId);
  writer.WritePacked(flags);
  if (live.sceneId != 0) writer.WritePacked(live.sceneId);
  else writer.WriteString(object.TemplateId());
  writer.WriteVec3(object.GetTransform().Position());
  writer.WriteQuat(object.GetTransform().Rotation());
  writer.WritePacked(static_cast<uint32_t>(live.behaviours.size()));
  // Each state is preceded by its size. A behaviour that no longer exists is written with size 0
  // and keeps its slot, so the states after it still line up with their indices.
  NetWriter state;
  for (const auto& ref : live.behaviours) {
    state.Clear();
    if (const NetworkBehaviour* behaviour = ref.Get()) WriteFullState(*behaviour, state, owned);
    writer.WritePacked(static_cast<uint32_t>(state.Size()));
    writer.WriteRaw(state.View());
  }
}

void Network::Destroy(GameObject& object) {
  if (!serverActive_) {
    runtime_.GetLog().Error("Destroy of '" + object.Name() + "' on all machines: no server runs here");
    return;
  }
  runtime_.Destroy(&object);
}

// Ends the networked life of the object without destroying it here. Its netId returns to 0, so it
// can be passed to Spawn again and gets a new id.
void Network::Unspawn(GameObject& object) {
  NetworkIdentity* identity = object.GetComponent<NetworkIdentity>();
  if (!serverActive_ || !identity || !identity->live_->onServer) return;
  IdentityDestroyed(*identity);
}

void Network::IdentityDestroyed(NetworkIdentity& identity) {
  NetworkIdentity::Live& live = *identity.live_;
  uint32_t netId = live.netId;
  // Makes the call harmless for an object that was never spawned or was already unspawned. The
  // hooks below run before anything is reset, so they still see the id and owner.
  if (netId == 0) return;
  Ref<NetworkIdentity> alive(identity);
  EachBehaviour(identity, [&](NetworkBehaviour& behaviour) {
    runtime_.GetLifecycle().Call(behaviour, "OnNetworkDestroy", [&] { behaviour.OnNetworkDestroy(); });
  });
  if (!alive) return;
  if (live.onServer && serverActive_) {
    NetWriter message;
    BeginMessage(message, static_cast<uint8_t>(MsgKind::Destroy));
    message.WriteNetId(netId);
    SendToReady(identity, kReliableChannel, message, NameHash("Destroy"), "Destroy");
    if (live.owner && Alive(live.owner)) {
      live.owner->owned_.erase(netId);
      if (live.owner->player_.Get() == &identity.GetGameObject()) live.owner->player_.Reset();
    }
  }
  if (auto it = spawned_.find(netId); it != spawned_.end() && it->second.Get() == &identity) spawned_.erase(it);
  for (NetworkBehaviour* behaviour : identity.Behaviours())
    if (behaviour) *behaviour->live_ = NetworkBehaviour::Live{};
  // The scene id belongs to the placed object and not to one spawn, so it outlives the reset;
  // SpawnSceneObjects relies on it to find the object again.
  uint32_t sceneId = live.sceneId;
  live = NetworkIdentity::Live{};
  live.sceneId = sceneId;
}

// ---------------- owners and players ----------------

void Network::SendOwner(NetworkIdentity& identity, NetworkConnection& to) {
  // Reports the receiver's current relation to the object, so the same message grants and revokes.
  // A client that has just lost both roles receives flags 0.
  if (to.local_ || !to.ready_ || identity.ServerOnly) return;
  NetWriter message;
  BeginMessage(message, static_cast<uint8_t>(MsgKind::Owner));
  message.WriteNetId(identity.live_->netId);
  uint32_t flags = (identity.live_->owner == &to ? spawnflags::kOwned : 0) |
                   (to.player_.Get() == &identity.GetGameObject() ? spawnflags::kPlayer : 0);
  message.WritePacked(flags);
  Send(to, kReliableChannel, message, NameHash("Owner"), "Owner");
}

void Network::ResendOwnerOnly(NetworkIdentity& identity, NetworkConnection& to) {
  if (to.local_ || !to.ready_ || identity.ServerOnly) return;
  NetWriter message;
  // Sends the full set of owner-only fields whether or not they are dirty, since a new owner has
  // not been sent their earlier changes. Behaviours without such fields produce no message.
  EachBehaviour(identity, [&](NetworkBehaviour& behaviour) {
    const NetClass& table = behaviour.GetNetClass();
    if (!table.OwnerOnlyMask()) return;
    BeginMessage(message, static_cast<uint8_t>(MsgKind::State));
    message.WriteNetId(identity.live_->netId);
    message.WritePacked(static_cast<uint32_t>(behaviour.live_->index));
    WriteUpdate(behaviour, message, table.OwnerOnlyMask(), identity.live_->owner == &to);
    Send(to, kReliableChannel, message, table.StateKey(), table.StateName());
  });
}

void Network::ChangeOwner(NetworkIdentity& identity, NetworkConnection* owner) {
  NetworkIdentity::Live& live = *identity.live_;
  NetworkConnection* previous = live.owner;
  if (previous == owner) return;
  // Waiting changes go out while the old owner is still recorded, so owner-only fields among them
  // reach the connection they were meant for.
  SendPendingState(identity, kReliableChannel);
  bool hostHadIt = identity.HasAuthority();
  if (previous) {
    previous->owned_.erase(live.netId);
    if (previous->player_.Get() == &identity.GetGameObject()) previous->player_.Reset();
  }
  live.owner = owner;
  if (owner) owner->owned_.insert(live.netId);
  for (NetworkConnection* connection : {previous, owner}) {
    if (!connection || connection->local_) continue;
    // Ownership is announced before the owner-only fields, so the receiver knows its role when
    // they arrive.
    SendOwner(identity, *connection);
    ResendOwnerOnly(identity, *connection);
  }
  // An object whose client side has not started gets its authority hook later from
  // StartClientSide. Otherwise a hook runs only if authority here differs before and after: true
  // then false calls OnStopAuthority.
  if (!live.clientStarted) return;
  bool hostHasIt = identity.HasAuthority();
  if (hostHadIt != hostHasIt)
    EachBehaviour(identity, [&](NetworkBehaviour& behaviour) {
      runtime_.GetLifecycle().Call(behaviour, hostHasIt ? "OnStartAuthority" : "OnStopAuthority", [&] {
        if (hostHasIt) behaviour.OnStartAuthority();
        else behaviour.OnStopAuthority();
      });
    });
}

void Network::SetOwner(GameObject& object, NetworkConnection* owner) {
  NetworkIdentity* identity = object.GetComponent<NetworkIdentity>();
  if (!serverActive_ || !identity || !identity->live_->onServer) return;
  if (owner && !Alive(owner)) return;
  ChangeOwner(*identity, owner);
}

bool Network::AddPlayerForConnection(NetworkConnection& connection, GameObject& object, int controllerId) {
  if (connection.player_) {
    runtime_.GetLog().Error("AddPlayer: " + connection.Describe() + " already has a player object");
    return false;
  }
  return ReplacePlayerForConnection(connection, object, controllerId);
}

bool Network::ReplacePlayerForConnection(NetworkConnection& connection, GameObject& object, int controllerId) {
  if (controllerId != 0) {
    runtime_.GetLog().Error("ReplacePlayer: only player controller 0 is supported");
    return false;
  }
  NetworkIdentity* identity = object.GetComponent<NetworkIdentity>();
  if (!serverActive_ || !identity || !Alive(&connection)) {
    runtime_.GetLog().Error("ReplacePlayer of '" + object.Name() + "': no server, identity or connection");
    return false;
  }
  GameObject* previous = connection.player_.Get();
  // The player reference is set before any message is written, because SendOwner and WriteSpawn
  // derive kPlayer from it. The old player object is then reported without that flag, but stays
  // owned by the connection.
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
  if (identity->live_->owner != &connection) ChangeOwner(*identity, &connection);
  else SendOwner(*identity, connection);
  // An object that was spawned earlier has been through StartClientSide already, so its local
  // player hook has to be called here. A newly spawned one returned above.
  if (connection.local_ && identity->live_->clientStarted)
    EachBehaviour(*identity, [&](NetworkBehaviour& behaviour) {
      runtime_.GetLifecycle().Call(behaviour, "OnStartLocalPlayer", [&] { behaviour.OnStartLocalPlayer(); });
    });
  return true;
}

// ---------------- state updates ----------------

void Network::SendStateUpdate(NetworkIdentity& identity, NetworkBehaviour& behaviour, uint8_t channel) {
  // The mask is copied and cleared at once, so a field changed later counts towards the next
  // update. For ServerOnly objects the bits are dropped without sending.
  uint32_t mask = behaviour.live_->dirty;
  if (!mask) return;
  behaviour.live_->dirty = 0;
  behaviour.live_->lastSend = runtime_.GetClock().time;
  if (identity.ServerOnly) return;
  const NetClass& table = behaviour.GetNetClass();
  NetworkConnection* owner = identity.live_->owner;
  // Two versions are needed only if an owner-only field changed and the owner is a ready remote
  // client. With mask 0b101 and owner-only mask 0b100, the owner gets one version and the rest
  // share the other; with mask 0b001 everyone shares one. Each is built when first needed.
  bool split = (mask & table.OwnerOnlyMask()) && owner && owner->ready_ && !owner->local_;
  NetWriter others;
  NetWriter forOwner;
  for (const auto& connection : connections_) {
    if (!connection->ready_ || connection->local_) continue;
    bool isOwner = split && connection.get() == owner;
    NetWriter& message = isOwner ? forOwner : others;
    if (message.Size() == 0) {
      BeginMessage(message, static_cast<uint8_t>(MsgKind::State));
      message.WriteNetId(identity.live_->netId);
      message.WritePacked(static_cast<uint32_t>(behaviour.live_->index));
      WriteUpdate(behaviour, message, mask, isOwner);
    }
    Send(*connection, channel, message, table.StateKey(), table.StateName());
  }
}

void Network::SendPendingState(NetworkIdentity& identity, uint8_t channel) {
  EachBehaviour(identity, [&](NetworkBehaviour& behaviour) { SendStateUpdate(identity, behaviour, channel); });
}

void Network::FlushState() {
  double now = runtime_.GetClock().time;
  for (auto& [netId, ref] : spawned_) {
    NetworkIdentity* identity = ref.Get();
    if (!identity) continue;
    for (const auto& behaviourRef : identity->live_->behaviours) {
      NetworkBehaviour* behaviour = behaviourRef.Get();
      if (!behaviour || !behaviour->live_->dirty) continue;
      // The small margin absorbs rounding, so an interval that has just elapsed is not put off to
      // the next call. A behaviour still waiting keeps its dirty bits, and further changes join
      // the same later update.
      if (now - behaviour->live_->lastSend + 1e-9 < behaviour->SendInterval()) continue;
      SendStateUpdate(*identity, *behaviour, static_cast<uint8_t>(behaviour->StateChannel()));
    }
  }
}

}  // namespace morkel
