// network_client.cpp: the client side: connecting, loading the server's scene, readying the placed
// objects, and the messages a server sends (spawns, destroys, owners, state).
#include "runtime/net/network.h"

#include "runtime/core/lifecycle.h"
#include "runtime/core/scene.h"
#include "runtime/core/templates.h"
#include "runtime/net/protocol.h"

namespace morkel {

// Runs the client half of a session, either against a remote server or as the host's own client. A
// remote client opens a transport, follows the server's scene, sets its placed objects aside in
// sceneObjects_ and reports ready; HandleSpawn then claims those objects or instantiates templates
// and enters them in spawned_, where later owner, state and destroy messages look them up by net
// id. The host's client shares the server's objects, so it skips the transport and the setting
// aside. StopClient undoes either form, and the active, connected, ready and scene flags record
// how far the client has come.
bool Network::StartClient(const std::string& address, uint16_t port) {
  if (clientActive_) {
    runtime_.GetLog().Warning("StartClient: a client already runs");
    return false;
  }
  if (serverActive_) {
    runtime_.GetLog().Error("StartClient: this machine runs a server; its own client is StartLocalClient");
    return false;
  }
  // A missing factory gives a null transport, which then takes the same failure path as a refused
  // connect.
  clientTransport_ = transportFactory_ ? transportFactory_() : nullptr;
  std::optional<PeerId> peer = clientTransport_ ? clientTransport_->Connect(address, port) : std::nullopt;
  if (!peer) {
    runtime_.GetLog().Error("Client could not connect to " + address + ":" + std::to_string(port));
    // No session field has been set yet, so closing the transport is all the cleanup a failed
    // start needs.
    CloseClientTransport();
    return false;
  }
  refusalReason_.clear();
  serverConnection_ = std::make_unique<NetworkConnection>();
  serverConnection_->peer_ = *peer;
  serverConnection_->address_ = address + ":" + std::to_string(port);
  clientActive_ = true;
  // Having a peer id does not mean being connected yet. IssueCommand tests this flag and sends
  // nothing while it is false.
  clientConnected_ = false;
  clientReady_ = false;
  clientLoadedScene_ = false;
  AssignMissingSceneIds();
  return true;
}

bool Network::StartLocalClient() {
  if (!serverActive_ || clientActive_) {
    runtime_.GetLog().Error("StartLocalClient: needs a running server and no client");
    return false;
  }
  // The host's own client takes a place like any other: with a limit of 4 and four connections
  // present, it is refused.
  if (connections_.size() >= static_cast<size_t>(maxConnections_)) {
    runtime_.GetLog().Error("StartLocalClient: the server is full");
    return false;
  }
  NetworkConnection& local = AddConnection(0, "local", true);
  localConnection_ = &local;
  clientActive_ = true;
  clientConnected_ = true;
  clientReady_ = false;
  clientLoadedScene_ = false;
  if (listener_) listener_->ServerConnected(local);
  if (listener_) listener_->ClientConnected(local);
  // The connection is tested again because a listener called just above may have stopped the
  // client. While the server is still loading its scene, the step is left out here.
  if (localConnection_ && !serverSceneLoading_) ClientSceneLoaded();
  return true;
}

void Network::StopClient() {
  if (!clientActive_) return;
  // Cleared first, so a callback during the shutdown that calls StopClient again returns at the
  // top.
  clientActive_ = false;
  clientConnected_ = false;
  clientReady_ = false;
  clientLoadedScene_ = false;
  clientSceneLoading_.clear();
  spawnBurst_ = false;
  burstStarts_.clear();
  // On a host the objects belong to the running server, so they stay spawned and lose only their
  // client-side flags.
  if (localConnection_) {
    NetworkConnection& local = *localConnection_;
    ServerDisconnected(local);
    localConnection_ = nullptr;
    for (auto& [netId, ref] : spawned_)
      if (NetworkIdentity* identity = ref.Get()) {
        identity->live_->onClient = false;
        identity->live_->clientStarted = false;
      }
    return;
  }
  CloseClientTransport();
  // Objects made from templates go with the session (their network destroy hook runs when they
  // are torn down); placed ones stay as plain objects.
  for (auto& [netId, ref] : spawned_) {
    NetworkIdentity* identity = ref.Get();
    if (!identity) continue;
    // A scene id of 0 marks an object made from a template.
    if (identity->live_->sceneId == 0) {
      runtime_.Destroy(&identity->GetGameObject());
      continue;
    }
    // The components are reset while the identity still holds its list of them. They go back to
    // index -1 with no dirty bits, so a later session starts them afresh.
    for (NetworkBehaviour* behaviour : identity->Behaviours())
      if (behaviour) *behaviour->live_ = NetworkBehaviour::Live{};
    // The scene id outlives the reset because it is how a later session matches the object. With
    // the net id back at 0, PrepareSceneObjects will collect it again.
    uint32_t sceneId = identity->live_->sceneId;
    *identity->live_ = NetworkIdentity::Live{};
    identity->live_->sceneId = sceneId;
  }
  spawned_.clear();
  sceneObjects_.clear();
  pendingRefs_.clear();
  // The connection is moved aside and not freed here, because a handler further up the stack may
  // still hold it by reference, for instance to reject the message it is working on.
  if (serverConnection_) retired_.push_back(std::move(serverConnection_));
}

void Network::ClientReady() {
  if (!clientActive_ || clientReady_) return;
  // Set before anything else runs, so a nested or repeated call neither readies the host's
  // connection twice nor sends a second Ready.
  clientReady_ = true;
  if (localConnection_) {
    ConnectionReady(*localConnection_);
    return;
  }
  if (!serverConnection_) return;
  NetWriter message;
  message.WritePacked(static_cast<uint8_t>(MsgKind::Ready));
  Send(*serverConnection_, kReliableChannel, message, NameHash("Ready"), "Ready");
}

void Network::ClientSceneLoaded() {
  // A host must not do this: its placed objects are the server's own, and they would be switched
  // off or, if server-only, destroyed.
  if (!localConnection_) PrepareSceneObjects();
  clientLoadedScene_ = true;
  NetworkConnection* connection = ConnectionToServer();
  if (!connection) return;
  // With a listener installed, ClientReady is not called here, so the client stays unready until
  // something else calls it. Without one it becomes ready at once.
  if (listener_) listener_->ClientSceneLoaded(*connection);
  else ClientReady();
}

// The placed objects of a client's scene wait, inactive, until the server gives them; server-only
// ones are removed.
void Network::PrepareSceneObjects() {
  // Rebuilt from nothing on each scene, so entries for the previous scene's objects do not linger.
  sceneObjects_.clear();
  std::vector<NetworkIdentity*> placed;
  // Only gathers, so the hierarchy is not changed while its children are being walked. Objects
  // that already have a net id are in use and are passed over.
  std::function<void(GameObject&)> collect = [&](GameObject& object) {
    if (auto* identity = object.GetComponent<NetworkIdentity>())
      if (identity->live_->sceneId != 0 && identity->live_->netId == 0) placed.push_back(identity);
    for (const auto& child : object.Children()) collect(*child);
  };
  // Has to precede the walk, which ignores objects whose scene id is still 0.
  AssignMissingSceneIds();
  for (const auto& scene : runtime_.LoadedScenes())
    for (const auto& root : scene->Roots()) collect(*root);
  for (NetworkIdentity* identity : placed) {
    if (identity->ServerOnly) {
      runtime_.Destroy(&identity->GetGameObject());
      continue;
    }
    sceneObjects_[identity->live_->sceneId] = Ref<NetworkIdentity>(identity);
  }
  // A separate pass, so every object is registered before the first is switched off. The reference
  // is checked because deactivating or destroying one object may take others with it.
  for (auto& [sceneId, ref] : sceneObjects_)
    if (NetworkIdentity* identity = ref.Get()) identity->GetGameObject().SetActive(false);
}

// ---------------- messages from the server ----------------

void Network::HandleSceneChange(NetworkConnection& from, NetReader& reader) {
  std::string sceneName;
  // Scene names share the length limit of template ids.
  if (!reader.ReadString(sceneName, kMaxTemplateIdBytes) || !reader.AtEnd()) {
    Reject(from, "SceneChange", reader.Ok() ? "bytes after the message" : reader.Error());
    return;
  }
  // Readiness belongs to one scene, so it is withdrawn and ClientReady has to report again for the
  // new one.
  clientReady_ = false;
  clientLoadedScene_ = false;
  // An empty name or the scene already active needs no load, so the client goes straight on to the
  // step that follows one.
  if (sceneName.empty() || sceneName == runtime_.ActiveSceneName()) {
    ClientSceneLoaded();
    return;
  }
  clientSceneLoading_ = sceneName;
  runtime_.LoadScene(sceneName);
}

void Network::HandleSpawnBegin(NetworkConnection& from, NetReader& reader) {
  if (!reader.AtEnd()) return Reject(from, "SpawnBegin", "bytes after the message");
  // From here until SpawnEnd, new objects are created and given their state, but their client
  // start is held back, so that start hooks can find the other objects of the burst.
  spawnBurst_ = true;
  burstStarts_.clear();
}

void Network::HandleSpawnEnd(NetworkConnection& from, NetReader& reader) {
  if (!reader.AtEnd()) return Reject(from, "SpawnEnd", "bytes after the message");
  spawnBurst_ = false;
  // Moved to a local list because a start hook may stop the client, which clears burstStarts_ and
  // would upset this loop.
  std::vector<Ref<NetworkIdentity>> starting = std::move(burstStarts_);
  burstStarts_.clear();
  // An object may have been destroyed since it was queued, or reset to net id 0 by a session that
  // ended in an earlier hook; both are skipped.
  for (const auto& ref : starting)
    if (NetworkIdentity* identity = ref.Get(); identity && identity->live_->netId != 0) StartClientSide(*identity);
}

// Serves both first spawns and repeats for an id already known. A repeat refreshes pose, flags and
// state on the existing object but does not start it again.
void Network::HandleSpawn(NetworkConnection& from, NetReader& reader) {
  uint32_t netId, flags, sceneId = 0, count;
  std::string templateId;
  Vec3 position;
  Quat rotation;
  reader.ReadNetId(netId);
  reader.ReadPacked(flags);
  // The flag decides which identifier follows, so it must be read first; reading the wrong form
  // would misplace every later field.
  if (flags & spawnflags::kPlaced) reader.ReadPacked(sceneId);
  else reader.ReadString(templateId, kMaxTemplateIdBytes);
  reader.ReadVec3(position);
  reader.ReadQuat(rotation);
  reader.ReadPacked(count);
  if (!reader.Ok()) return Reject(from, "Spawn", reader.Error());
  if (netId == 0) return Reject(from, "Spawn", "object id 0");

  NetworkIdentity* identity = FindIdentity(netId);
  bool fresh = identity == nullptr;
  if (fresh && (flags & spawnflags::kPlaced)) {
    auto it = sceneObjects_.find(sceneId);
    // A placed object can be claimed once. An unknown scene id, a destroyed object or one that
    // already has a net id is rejected.
    identity = it == sceneObjects_.end() ? nullptr : it->second.Get();
    if (!identity || identity->live_->netId != 0)
      return Reject(from, "Spawn", "no placed object with scene id " + std::to_string(sceneId));
  } else if (fresh) {
    if (!IsSpawnable(templateId)) return Reject(from, "Spawn", "template '" + templateId + "' is not spawnable");
    GameObject* original = runtime_.Templates().Get(templateId);
    if (!original) return Reject(from, "Spawn", "no template '" + templateId + "'");
    // The network fields are filled in only further down, so code that runs during instantiation
    // still sees net id 0.
    GameObject& made = runtime_.Instantiate(*original, position, rotation);
    identity = made.GetComponent<NetworkIdentity>();
    if (!identity) {
      runtime_.Destroy(&made);
      return Reject(from, "Spawn", "template '" + templateId + "' has no NetworkIdentity");
    }
  }
  GameObject& object = identity->GetGameObject();
  // Placed objects were switched off by PrepareSceneObjects, so the server's active flag decides
  // whether this one comes back on.
  if (flags & spawnflags::kPlaced) object.SetActive((flags & spawnflags::kActive) != 0);
  // A new template copy was instantiated at this pose already; the others have to be moved.
  if (!fresh || (flags & spawnflags::kPlaced)) object.GetTransform().SetPositionAndRotation(position, rotation);
  NetworkIdentity::Live& live = *identity->live_;
  if (fresh) {
    live.network = this;
    live.netId = netId;
    live.onClient = true;
    // Must precede the count check below, which compares the server's number with the list built
    // here.
    CollectBehaviours(*identity);
    spawned_[netId] = Ref<NetworkIdentity>(identity);
  }
  live.owned = (flags & spawnflags::kOwned) != 0;
  live.localPlayer = (flags & spawnflags::kPlayer) != 0;

  Ref<NetworkIdentity> alive(identity);
  // Blocks are matched to components by position alone, so with 3 on the server and 2 here none is
  // read. The object stays registered and still starts, with its local values.
  if (count != live.behaviours.size()) {
    Reject(from, "Spawn of '" + object.Name() + "'", "the server has " + std::to_string(count) +
                                                         " networked components, this machine " +
                                                         std::to_string(live.behaviours.size()));
  } else {
    for (uint32_t index = 0; index < count && alive; ++index) {
      uint32_t length;
      NetReader block;
      // Each block carries its length, so a component that reads too little cannot shift the next
      // one. With lengths 5 and 3, the second block starts 5 bytes after the first, whatever the
      // first component consumed.
      if (!reader.ReadPacked(length) || !reader.ReadBlock(length, block)) {
        Reject(from, "Spawn of '" + object.Name() + "'", reader.Error());
        break;
      }
      NetworkBehaviour* behaviour = live.behaviours[index].Get();
      // The outer reader has already passed this block, so a missing component costs only its own
      // state.
      if (!behaviour) continue;
      bool ok = true;
      runtime_.GetLifecycle().Call(*behaviour, "full state", [&] { ok = ReadFullState(*behaviour, block, Context()); });
      if (!ok || !block.AtEnd())
        Reject(from, "Spawn of '" + object.Name() + "'", std::string(behaviour->GetNetClass().ClassName()) + ": " +
                                                             (block.Error() ? block.Error() : "bytes after the state"));
    }
  }
  if (!alive || !fresh) return;
  // References waiting for this id are filled in before the start hooks, which may want to follow
  // them.
  ResolvePendingRefs(netId, object);
  if (spawnBurst_) burstStarts_.emplace_back(identity);
  else StartClientSide(*identity);
}

void Network::HandleDestroy(NetworkConnection& from, NetReader& reader) {
  uint32_t netId;
  if (!reader.ReadNetId(netId) || !reader.AtEnd())
    return Reject(from, "Destroy", reader.Ok() ? "bytes after the message" : reader.Error());
  NetworkIdentity* identity = FindIdentity(netId);
  if (!identity) return;  // destroyed here already
  // Removed before the destroy, so messages and lookups that come during or after the teardown no
  // longer find the object.
  spawned_.erase(netId);
  runtime_.Destroy(&identity->GetGameObject());
}

void Network::HandleOwner(NetworkConnection& from, NetReader& reader) {
  uint32_t netId, flags;
  reader.ReadNetId(netId);
  reader.ReadPacked(flags);
  if (!reader.Ok() || !reader.AtEnd()) return Reject(from, "Owner", reader.Ok() ? "bytes after the message" : reader.Error());
  NetworkIdentity* identity = FindIdentity(netId);
  if (!identity) return;
  NetworkIdentity::Live& live = *identity->live_;
  // The old flags are kept because the hooks fire on changes only: a message that repeats the
  // current flags calls none.
  bool wasOwned = live.owned;
  bool wasPlayer = live.localPlayer;
  live.owned = (flags & spawnflags::kOwned) != 0;
  live.localPlayer = (flags & spawnflags::kPlayer) != 0;
  // Before the client side has started, as during a spawn burst, only the flags are stored.
  if (!live.clientStarted) return;
  Ref<NetworkIdentity> alive(identity);
  for (NetworkBehaviour* behaviour : identity->Behaviours()) {
    if (!behaviour || !alive) continue;
    Lifecycle& lifecycle = runtime_.GetLifecycle();
    // Authority comes before the player hook, so an object that gains both in one message gets
    // OnStartAuthority and then OnStartLocalPlayer on each component.
    if (!wasOwned && live.owned) lifecycle.Call(*behaviour, "OnStartAuthority", [&] { behaviour->OnStartAuthority(); });
    if (wasOwned && !live.owned) lifecycle.Call(*behaviour, "OnStopAuthority", [&] { behaviour->OnStopAuthority(); });
    if (!wasPlayer && live.localPlayer)
      lifecycle.Call(*behaviour, "OnStartLocalPlayer", [&] { behaviour->OnStartLocalPlayer(); });
  }
}

void Network::HandleState(NetworkConnection& from, NetReader& reader) {
  uint32_t netId, index;
  reader.ReadNetId(netId);
  reader.ReadPacked(index);
  if (!reader.Ok()) return Reject(from, "State", reader.Error());
  NetworkIdentity* identity = FindIdentity(netId);
  if (!identity) return;  // not spawned here (yet, or any more)
  // An index outside the list means the two sides disagree and is rejected, whereas a component
  // that has since gone is ignored just below.
  if (index >= identity->live_->behaviours.size())
    return Reject(from, "State of '" + identity->GetGameObject().Name() + "'",
                  "no networked component #" + std::to_string(index));
  NetworkBehaviour* behaviour = identity->live_->behaviours[index].Get();
  if (!behaviour) return;
  const NetClass& table = behaviour->GetNetClass();
  // Counted before ReadUpdate consumes the bytes, under the class's state key and not a call hash.
  Count(received_, table.StateKey(), table.StateName(), reader.Remaining());
  bool ok = true;
  runtime_.GetLifecycle().Call(*behaviour, "state update", [&] { ok = ReadUpdate(*behaviour, reader, Context()); });
  // Leftover bytes count as a failure too, though the values read before them have already reached
  // the hooks or been stored.
  if (!ok || !reader.AtEnd())
    Reject(from, table.StateName() + " of '" + identity->GetGameObject().Name() + "'",
           reader.Error() ? reader.Error() : "bytes after the update");
}

// Stands in for message kinds that only travel towards a server. The contents are not read.
void Network::HandleNotForClient(NetworkConnection& from, NetReader&) {
  Reject(from, "message", "a server does not send this kind");
}

void Network::HandleNotForServer(NetworkConnection& from, NetReader&) {
  Reject(from, "message", "a client may not send this kind");
}

}  // namespace morkel
