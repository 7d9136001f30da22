// network_manager.h: the session manager, the component that owns a machine's session: it starts and
// stops the host, the dedicated host, the server and the client, loads the online scene on the server
// and on every client that connects (and the offline scene after a stop), registers the spawnable
// templates, gives each ready connection its first player object, and runs the matchmaking client.
// The game's session manager extends it and overrides the On... callbacks (calling the base where the
// default handling must still run).
//
// Scene flow: a host or server with an online scene loads it (if another scene is active) and its
// clients load it when they connect; each client readies once the scene is loaded, and the server's
// OnServerReady gives it every spawned object and, by default, a player object from PlayerPrefab.
// After StopHost, StopServer or StopClient, the offline scene loads (when one is set). A dedicated
// host is a host whose own client gets no player object.
#pragma once

#include "runtime/core/component.h"
#include "runtime/net/matchmaking.h"
#include "runtime/net/network.h"

#include <optional>
#include <string>
#include <vector>

namespace morkel {

// The configuration a session starts with: the network's settings (the channels are always 0
// reliable, 1 unreliable sequenced, 2 reliable for large messages).
using ConnectionConfig = NetworkSettings;

class NetworkManager : public Component, public NetworkListener {
  MORKEL_COMPONENT(NetworkManager, Component)
 public:
  // ---- settings (content fields) ----
  std::string NetworkAddress = "localhost";  // where StartClient connects
  int NetworkPort = 7777;                    // where the server listens and the client connects
  std::string ServerBindAddress;             // "" every address; "127.0.0.1" this machine only
  int MaxConnections = 8;                    // counting the host's own client
  std::string MatchName = "default";
  std::string OnlineScene;
  std::string OfflineScene;
  Ref<GameObject> PlayerPrefab;              // a template with a NetworkIdentity
  std::vector<Ref<GameObject>> SpawnPrefabs;  // further spawnable templates
  bool AutoCreatePlayer = true;
  bool DontDestroyOnLoad = true;

  void VisitFields(FieldVisitor& visitor) override;
  void Awake() override;
  void OnDestroy() override;

  // The session manager of the runtime being stepped (the one that awoke last), or nullptr.
  static NetworkManager* Active();
  Network& GetNetwork() const;

  // ---- sessions; each returns false (logged) when it cannot start ----
  // Without a configuration the network keeps its current settings.
  bool StartHost();
  bool StartHost(const ConnectionConfig& config, int maxConnections);
  bool StartHost(const MatchInfo& match);
  bool StartDedicatedHost();
  bool StartDedicatedHost(const MatchInfo& match);
  bool StartServer();
  bool StartClient();
  bool StartClient(const MatchInfo& match);
  // Stops the host (server and its client), or a plain client or server.
  void StopHost();
  void StopServer();
  void StopClient();
  // Loads `sceneName` on the server and on every client.
  void ServerChangeScene(const std::string& sceneName);

  bool IsNetworkActive() const;
  bool ClientLoadedScene() const;
  bool IsDedicatedHost() const { return dedicated_; }
  // The scene the server runs ("" outside a session).
  const std::string& NetworkSceneName() const;

  // ---- matchmaking ----
  void StartMatchMaker();
  void StopMatchMaker();
  Matchmaker* MatchMaker() const { return matchmaker_->get(); }
  // How this manager's matchmaking client is made (unset: the process default).
  void SetMatchmakerFactory(MatchmakerFactory factory) { matchmakerFactory_ = std::move(factory); }
  static void SetDefaultMatchmakerFactory(MatchmakerFactory factory);
  // The host of `match` takes its relayed clients on `listenPort` (0: the port its server binds).
  void ListenRelay(const MatchInfo& match, int listenPort);

  // ---- callbacks ----
  virtual void OnStartHost() {}
  virtual void OnStopHost() {}
  virtual void OnStartServer() {}
  virtual void OnStopServer() {}
  virtual void OnStartClient() {}
  virtual void OnStopClient() {}
  virtual void OnServerConnect(NetworkConnection&) {}
  // The connection's objects are destroyed on every machine after this returns.
  virtual void OnServerDisconnect(NetworkConnection&) {}
  // Default: SetClientReady, then (AutoCreatePlayer, no player yet, not a dedicated host's own client)
  // OnServerAddPlayer with controller 0.
  virtual void OnServerReady(NetworkConnection& connection);
  // Default: a copy of PlayerPrefab at its own pose, made the connection's player object.
  virtual void OnServerAddPlayer(NetworkConnection& connection, int playerControllerId);
  virtual void OnServerSceneChanged(const std::string&) {}
  virtual void OnClientConnect(NetworkConnection&) {}
  // Default: StopClient.
  virtual void OnClientDisconnect(NetworkConnection& connection);
  // Default: tell the server this client is ready.
  virtual void OnClientSceneChanged(NetworkConnection& connection);

 private:
  void ServerConnected(NetworkConnection& connection) final { OnServerConnect(connection); }
  void ServerDisconnected(NetworkConnection& connection) final { OnServerDisconnect(connection); }
  void ServerReady(NetworkConnection& connection) final { OnServerReady(connection); }
  void ServerSceneLoaded(const std::string& sceneName) final { OnServerSceneChanged(sceneName); }
  void ClientConnected(NetworkConnection& connection) final { OnClientConnect(connection); }
  void ClientDisconnected(NetworkConnection& connection) final { OnClientDisconnect(connection); }
  void ClientSceneLoaded(NetworkConnection& connection) final { OnClientSceneChanged(connection); }

  // A null config keeps the network's current settings.
  bool StartHostWith(const ConnectionConfig* config, int maxConnections, bool dedicated);
  bool StartServerWith(const ConnectionConfig* config, int maxConnections);
  void RegisterSpawnables();
  void LoadOfflineScene();
  void TellRelay();

  MatchmakerFactory matchmakerFactory_;
  Transient<std::unique_ptr<Matchmaker>> matchmaker_;
  Transient<Runtime::HookId> pollHook_;
  bool dedicated_ = false;
  std::optional<MatchInfo> hostedMatch_;
  int relayPort_ = -1;
};

}  // namespace morkel
