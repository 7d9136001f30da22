// network.h: one machine's network peer (a facility of its runtime): the server with its connections,
// the client with its connection to a server, the spawned objects, the frame's receive point
// (FramePhase::AfterInput) and its flush (FramePhase::EndOfFrame). The session manager
// (network_manager.h) drives it; tests may drive it directly. Its work is split by job: connections
// (network_peers.h), replication of state with the flush (network_replication.h), calls
// (network_calls.h) and spawning (network_spawning.h).
//
// Connection sequence (protocol.h has the packet layout):
//   client connects -> server sends SceneChange(its scene) -> the client loads that scene unless it
//   is already active, readies the networked objects placed in it, and sends Ready -> the server's
//   ready handling (the session manager's OnServerReady: SetClientReady, then the connection's first
//   player object) -> SpawnBegin, one Spawn with full state per spawned object, SpawnEnd -> client
//   starts: OnStartClient, authority and local-player hooks -> state updates, RPCs and commands.
// A disconnected client's objects are destroyed on every machine.
//
// Bad input: every message is decoded against the class tables. A truncated message, an unknown
// message or name hash, an object id the server never gave out, a command from a connection that does
// not own its object, an oversize string or a value out of its declared range is dropped with a log
// line naming the connection and the message; a peer that sends more than
// NetworkSettings::malformedPerSecond such messages within a second is disconnected. Late messages are
// no fault and are dropped quietly: a command for an object the server has destroyed, and on a client
// anything for an object it does not have (not spawned there yet, or its own copy destroyed).
#pragma once

#include "runtime/core/runtime.h"
#include "runtime/net/net_class.h"
#include "runtime/net/network_behaviour.h"
#include "runtime/net/transport.h"

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace morkel {

struct NetworkSettings {
  double worldBound = 100000;   // every float parameter lies within +-this unless its table says otherwise
  int malformedPerSecond = 10;  // past this many dropped messages within one second a peer is disconnected
  double sendInterval = 0.1;    // seconds between state updates of one component, unless its class chooses
  double sendTick = 0.1;        // seconds between the flushes that carry state: one datagram a connection each
  TransportLimits transport{};  // the server transport's handshake timeout, per-address bound, spare slots
};

struct ServerOptions {
  std::string bindAddress{};  // "" for every address; "127.0.0.1" for this machine only
  uint16_t port = 7777;     // 0: any free port (ServerPort() tells which)
  int maxConnections = 8;   // counting the host's own client
};

struct ConnectionStats {
  uint64_t messagesSent = 0;
  uint64_t bytesSent = 0;  // message bytes, before the transport's framing
  uint64_t messagesReceived = 0;
  uint64_t bytesReceived = 0;
  uint64_t malformed = 0;
};

// Messages and bytes of one kind (a command, an RPC, a class's state updates, "Spawn"...).
struct MessageCounter {
  std::string name{};
  uint64_t count = 0;
  uint64_t bytes = 0;
};

// One connection: on the server, to a client (the host's own client is connection 0, the others count
// from 1); on a client, to the server. Valid until it disconnects.
class NetworkConnection {
 public:
  int ConnectionId() const { return id_; }
  const std::string& Address() const { return address_; }
  bool IsLocal() const { return local_; }
  // The server sends spawns, state and RPCs to ready connections only.
  bool IsReady() const { return ready_; }
  // The player object (controller id 0), or nullptr.
  GameObject* PlayerObject() const { return player_.Get(); }
  // The ids of the objects this connection owns.
  const std::set<uint32_t>& OwnedIds() const { return owned_; }
  const ConnectionStats& Stats() const { return stats_; }
  // "connection 3 (127.0.0.1:50312)"
  std::string Describe() const;

 private:
  friend class Network;
  struct Channel {
    std::vector<std::vector<uint8_t>> packets;  // messages framed and packed, waiting for the flush
  };

  int id_ = 0;
  PeerId peer_ = 0;
  std::string address_;
  bool local_ = false;
  bool ready_ = false;
  bool readyPending_ = false;  // ready arrived while the server's scene was still loading
  bool closing_ = false;
  double refusedAt_ = -1;  // when the server turned the connection away; -1: never
  Ref<GameObject> player_;
  std::set<uint32_t> owned_;
  std::array<Channel, kChannelCount> channels_;
  std::deque<double> malformedTimes_;
  ConnectionStats stats_;
};

// The session manager's view of what happens; every call comes on the main thread, at the frame's
// receive point or from inside a network call. Without a listener the network does the defaults:
// SetClientReady when a connection is ready, ClientReady when the scene is loaded, StopClient when
// the server goes away.
class NetworkListener {
 public:
  virtual ~NetworkListener() = default;
  virtual void ServerConnected(NetworkConnection&) {}
  virtual void ServerDisconnected(NetworkConnection&) {}
  // A connection has loaded the server's scene; the listener decides when it is SetClientReady.
  virtual void ServerReady(NetworkConnection& connection) = 0;
  virtual void ServerSceneLoaded(const std::string&) {}
  virtual void ClientConnected(NetworkConnection&) {}
  virtual void ClientDisconnected(NetworkConnection& connection) = 0;
  // This client has loaded the server's scene; the listener decides when to call ClientReady.
  virtual void ClientSceneLoaded(NetworkConnection& connection) = 0;
};

class Network : public Facility {
 public:
  explicit Network(Runtime& runtime);
  ~Network() override;
  static Network& Of(Runtime& runtime) { return runtime.Service<Network>(); }

  Runtime& GetRuntime() { return runtime_; }
  NetworkSettings& Settings() { return settings_; }
  // How transports are made (ENet unless set; tests give a MemoryNetwork's factory).
  void SetTransportFactory(TransportFactory factory) { transportFactory_ = std::move(factory); }
  void SetListener(NetworkListener* listener) { listener_ = listener; }
  NetworkListener* Listener() const { return listener_; }

  // ---- server ----
  // Listens for clients and spawns the networked objects placed in the loaded scenes. False (logged)
  // when it cannot listen or a client of another server runs here.
  bool StartServer(const ServerOptions& options);
  // Disconnects every client; the objects stay on this machine as plain objects.
  void StopServer();
  bool ServerActive() const { return serverActive_; }
  uint16_t ServerPort() const;
  int MaxConnections() const;
  // Every connection, the host's own one first when there is one.
  std::vector<NetworkConnection*> Connections() const;
  NetworkConnection* FindConnection(int connectionId) const;
  NetworkConnection* LocalConnection() const;
  // Disconnects a client; its objects are destroyed everywhere.
  void Disconnect(NetworkConnection& connection);
  // Turns a client away with a reason it is told: its messages are ignored from now on, the reason
  // goes out with this frame's flush, and the connection closes kRefuseGrace seconds later (the
  // client closes it itself on receipt). The host's own connection cannot be refused (logged).
  void Refuse(NetworkConnection& connection, const std::string& reason);
  static constexpr double kRefuseGrace = 1.0;

  // Loads `sceneName` here and on every client; they ready again once it is loaded.
  void ServerChangeScene(const std::string& sceneName);
  const std::string& NetworkScene() const { return networkScene_; }
  bool ServerSceneLoading() const { return serverSceneLoading_; }

  // Spawns a live object on every client: its template (or scene) id, its current pose and full
  // state; `owner` owns it (for commands and target RPCs). False (logged) when no server runs, the
  // object has no identity, or it comes from neither a spawnable template nor a scene.
  bool Spawn(GameObject& object, NetworkConnection* owner = nullptr);
  // Destroys a spawned object here and on every client.
  void Destroy(GameObject& object);
  // Removes a spawned object from every client; the server keeps it as a plain object.
  void Unspawn(GameObject& object);
  // Makes `object` the connection's player object (controller id 0), spawning it if needed with the
  // owner already set. AddPlayer refuses when the connection has one; ReplacePlayer replaces it (the
  // old one stays, no longer the local player). An owner change sends the owner-only variables again
  // to the old and the new owner.
  bool AddPlayerForConnection(NetworkConnection& connection, GameObject& object, int controllerId = 0);
  bool ReplacePlayerForConnection(NetworkConnection& connection, GameObject& object, int controllerId = 0);
  // Gives a spawned object to another owner (nullptr: to none).
  void SetOwner(GameObject& object, NetworkConnection* owner);
  // Sends every spawned object to the connection, which then receives updates and RPCs.
  void SetClientReady(NetworkConnection& connection);
  void SetAllClientsNotReady();
  // Spawns the networked objects of the loaded scenes that are not spawned yet.
  void SpawnSceneObjects();

  // ---- client ----
  // Connects to a server. False (logged) when a client already runs or no transport can be made.
  bool StartClient(const std::string& address, uint16_t port);
  // The host's own client, inside this machine's server.
  bool StartLocalClient();
  // Disconnects; objects spawned from templates are destroyed here, placed ones stay as plain objects.
  void StopClient();
  bool ClientActive() const { return clientActive_; }
  bool IsHost() const { return serverActive_ && LocalConnection() != nullptr; }
  bool ClientConnected() const { return clientConnected_; }
  bool ClientLoadedScene() const { return clientLoadedScene_; }
  bool ClientIsReady() const { return clientReady_; }
  // The connection to the server (the host's own connection on a host), or nullptr.
  NetworkConnection* ConnectionToServer() const;
  // Why the server turned this client away ("" when it did not); kept after the client stops, cleared
  // when the next client starts.
  const std::string& RefusalReason() const;
  // Tells the server that this client has loaded its scene.
  void ClientReady();

  // ---- objects ----
  GameObject* FindObject(uint32_t netId) const;
  NetworkIdentity* FindIdentity(uint32_t netId) const;
  // Templates that may be spawned (both server and clients refuse others).
  void RegisterSpawnable(const std::string& templateId);
  bool IsSpawnable(const std::string& templateId) const;
  const std::set<std::string>& Spawnables() const;

  // ---- counters ----
  bool TransportStarted() const;
  // Outgoing bytes of every transport this machine has run: as handed to the transport, and with
  // the transport's framing and IP/UDP headers.
  uint64_t UserBytesSent() const;
  uint64_t FullBytesSent() const;
  uint64_t DatagramsSent() const;
  const std::unordered_map<uint32_t, MessageCounter>& MessagesSent() const { return sent_; }
  const std::unordered_map<uint32_t, MessageCounter>& MessagesReceived() const { return received_; }
  const MessageCounter* SentCounter(const std::string& name) const;
  const MessageCounter* ReceivedCounter(const std::string& name) const;

  // ---- used by the networked components ----
  void IssueCall(NetworkBehaviour& behaviour, const CallEntry& entry, const std::function<void(NetWriter&)>& write,
                 const std::function<void()>& run);
  void IdentityDestroyed(NetworkIdentity& identity);
  void AddPendingRef(NetworkBehaviour& owner, const SyncEntry& entry, uint32_t netId);
  NetworkConnection* CommandSender() const;
  DecodeContext Context() { return {this, settings_.worldBound}; }

 private:
  // The network's jobs, each in its own files (private to runtime/net). Being members, they reach
  // what this class and its friends keep private; they reach each other through their public parts.
  class Peers;        // network_peers.h: transports, connections, handshake, dispatch, bad input
  class Replication;  // network_replication.h: outgoing messages, state updates, the flush
  class Calls;        // network_calls.h: commands, RPCs and target RPCs
  class Spawning;     // network_spawning.h: identities, spawns, owners, players, scene objects

  enum class MsgKind : uint8_t;
  struct Handler;
  static const Handler kHandlers[];
  // The table's handler of a message of `kind` arriving at the server or at a client, or nullptr.
  static const Handler* FindHandler(uint32_t kind, bool serverSide);
  // A handler table entry: hands an arriving message to the job that handles its kind.
  template <auto Handle>
  static void Route(Network& network, NetworkConnection& from, NetReader& reader);

  void Count(std::unordered_map<uint32_t, MessageCounter>& counters, uint32_t key, const std::string& name,
             size_t bytes);

  Runtime& runtime_;
  NetworkSettings settings_;
  TransportFactory transportFactory_;
  NetworkListener* listener_ = nullptr;
  std::vector<Runtime::HookId> hooks_;

  bool serverActive_ = false;
  std::string networkScene_;
  bool serverSceneLoading_ = false;

  bool clientActive_ = false;
  bool clientConnected_ = false;
  bool clientReady_ = false;
  bool clientLoadedScene_ = false;

  std::unordered_map<uint32_t, MessageCounter> sent_;
  std::unordered_map<uint32_t, MessageCounter> received_;

  std::unique_ptr<Peers> peers_;
  std::unique_ptr<Replication> replication_;
  std::unique_ptr<Calls> calls_;
  std::unique_ptr<Spawning> spawning_;
};

}  // namespace morkel
