// network_manager.cpp: the session manager: starting and stopping sessions, the scene flow, the
// default ready and player handling, and the matchmaking client.
#include "runtime/net/network_manager.h"

#include "runtime/core/game_object.h"
#include "runtime/core/registry.h"
#include "runtime/core/runtime.h"

namespace morkel {

// Runs sessions for the component it belongs to. Awake makes the component the Network's listener,
// so connection events come back as On... callbacks, whose defaults ready a connection and give it
// a player. The host and server starts all pass through StartServerWith, which applies settings,
// registers templates, opens the server and moves it to the online scene. Stopping goes in
// reverse, client before server, then clears the hosted match and loads the offline scene.
// hostedMatch_ and relayPort_ link matchmaking to the server: they choose the port it opens and
// let TellRelay report the port it got.
MORKEL_REGISTER_COMPONENT(NetworkManager);

namespace {
// A function-local static is built on first use, so a default set during another file's static
// initialisation is not overwritten by a later construction.
MatchmakerFactory& DefaultMatchmakerFactory() {
  static MatchmakerFactory factory;
  return factory;
}
}  // namespace

// StartMatchMaker reads the default at each call, so a change reaches later clients but not one
// that already runs.
void NetworkManager::SetDefaultMatchmakerFactory(MatchmakerFactory factory) {
  DefaultMatchmakerFactory() = std::move(factory);
}

void NetworkManager::VisitFields(FieldVisitor& visitor) {
  visitor.Field("NetworkAddress", NetworkAddress);
  visitor.Field("NetworkPort", NetworkPort);
  visitor.Field("ServerBindAddress", ServerBindAddress);
  visitor.Field("MaxConnections", MaxConnections);
  visitor.Field("MatchName", MatchName);
  visitor.Field("OnlineScene", OnlineScene);
  visitor.Field("OfflineScene", OfflineScene);
  visitor.Field("PlayerPrefab", PlayerPrefab);
  visitor.Field("SpawnPrefabs", SpawnPrefabs);
  visitor.Field("AutoCreatePlayer", AutoCreatePlayer);
  visitor.Field("DontDestroyOnLoad", DontDestroyOnLoad);
}

void NetworkManager::Awake() {
  Runtime& runtime = *GetGameObject().GetRuntime();
  Network::Of(runtime).SetListener(this);
  if (DontDestroyOnLoad) runtime.DontDestroyOnLoad(&GetGameObject());
  *pollHook_ = runtime.AddPhaseHook(FramePhase::AfterInput, [this] {
    // The hook lives from Awake to OnDestroy, while the matchmaking client comes and goes with
    // StartMatchMaker and StopMatchMaker, hence the test on every poll.
    if (*matchmaker_) (*matchmaker_)->Poll();
  });
}

void NetworkManager::OnDestroy() {
  Runtime& runtime = *GetGameObject().GetRuntime();
  // The hook captures this, so it has to go before the component does.
  runtime.RemovePhaseHook(*pollHook_);
  matchmaker_->reset();
  // Another manager that awoke later may have taken over as listener; clearing the pointer
  // unconditionally would cut that one off.
  if (Network* network = runtime.FindService<Network>(); network && network->Listener() == this)
    network->SetListener(nullptr);
}

// Gives nullptr when there is no current runtime, when it has no Network, or when the listener is
// some other kind of NetworkListener.
NetworkManager* NetworkManager::Active() {
  Runtime* runtime = Runtime::CurrentOrNull();
  Network* network = runtime ? runtime->FindService<Network>() : nullptr;
  return network ? dynamic_cast<NetworkManager*>(network->Listener()) : nullptr;
}

Network& NetworkManager::GetNetwork() const { return Network::Of(*GetGameObject().GetRuntime()); }

bool NetworkManager::IsNetworkActive() const {
  Network& network = GetNetwork();
  return network.ServerActive() || network.ClientActive();
}

bool NetworkManager::ClientLoadedScene() const { return GetNetwork().ClientLoadedScene(); }

const std::string& NetworkManager::NetworkSceneName() const { return GetNetwork().NetworkScene(); }

// ---------------- starting ----------------

void NetworkManager::RegisterSpawnables() {
  Network& network = GetNetwork();
  // Unset references are skipped, so a missing PlayerPrefab does not stop a session from starting;
  // it shows up later as the error in OnServerAddPlayer.
  if (GameObject* player = PlayerPrefab.Get()) network.RegisterSpawnable(player->TemplateId());
  for (const auto& spawnable : SpawnPrefabs)
    if (GameObject* object = spawnable.Get()) network.RegisterSpawnable(object->TemplateId());
}

bool NetworkManager::StartServerWith(const ConnectionConfig* config, int maxConnections) {
  if (IsNetworkActive()) {
    GetGameObject().GetRuntime()->GetLog().Warning("A network session already runs; stop it first");
    return false;
  }
  Network& network = GetNetwork();
  // The settings are copied in before the server opens, because Peers::Listen hands their
  // transport limits to the new transport. They stay in place for later sessions started without a
  // config.
  if (config) network.Settings() = *config;
  RegisterSpawnables();
  // The relay port counts only together with a hosted match. With relayPort_ at -1 the server asks
  // for NetworkPort (7777 by default); after ListenRelay(match, 0) it asks for port 0, and
  // TellRelay passes on what ServerPort() then reports.
  int port = relayPort_ >= 0 && hostedMatch_ ? relayPort_ : NetworkPort;
  if (!network.StartServer({ServerBindAddress, static_cast<uint16_t>(port), maxConnections})) return false;
  OnStartServer();
  if (!OnlineScene.empty() && OnlineScene != GetGameObject().GetRuntime()->ActiveSceneName())
    network.ServerChangeScene(OnlineScene);
  // Has to follow StartServer, since TellRelay does nothing until the server is active.
  TellRelay();
  return true;
}

bool NetworkManager::StartHostWith(const ConnectionConfig* config, int maxConnections, bool dedicated) {
  // Set before anything starts, because OnServerReady reads it when the host's own client becomes
  // ready.
  dedicated_ = dedicated;
  if (!StartServerWith(config, maxConnections)) {
    dedicated_ = false;
    return false;
  }
  OnStartHost();
  // By now the server runs and OnStartServer and OnStartHost have been called, so a failing local
  // client has to take the server down again.
  if (!GetNetwork().StartLocalClient()) {
    StopServer();
    return false;
  }
  OnStartClient();
  return true;
}

bool NetworkManager::StartHost() { return StartHostWith(nullptr, MaxConnections, false); }

bool NetworkManager::StartHost(const ConnectionConfig& config, int maxConnections) {
  return StartHostWith(&config, maxConnections, false);
}

bool NetworkManager::StartHost(const MatchInfo& match) {
  // Stored before the start, since StartServerWith uses the match to choose the port and to tell
  // the relay.
  hostedMatch_ = match;
  return StartHostWith(nullptr, MaxConnections, false);
}

// A dedicated host's own client plays no one: MaxConnections players come on top of it.
bool NetworkManager::StartDedicatedHost() { return StartHostWith(nullptr, MaxConnections + 1, true); }

bool NetworkManager::StartDedicatedHost(const MatchInfo& match) {
  hostedMatch_ = match;
  return StartHostWith(nullptr, MaxConnections + 1, true);
}

bool NetworkManager::StartServer() {
  dedicated_ = false;
  return StartServerWith(nullptr, MaxConnections);
}

bool NetworkManager::StartClient() {
  if (IsNetworkActive()) {
    GetGameObject().GetRuntime()->GetLog().Warning("A network session already runs; stop it first");
    return false;
  }
  RegisterSpawnables();
  if (!GetNetwork().StartClient(NetworkAddress, static_cast<uint16_t>(NetworkPort))) return false;
  OnStartClient();
  return true;
}

// Overwrites the content fields, so a later StartClient() without a match goes to the same address
// and port.
bool NetworkManager::StartClient(const MatchInfo& match) {
  NetworkAddress = match.address;
  NetworkPort = match.port;
  return StartClient();
}

// ---------------- stopping ----------------

void NetworkManager::LoadOfflineScene() {
  Runtime& runtime = *GetGameObject().GetRuntime();
  if (!OfflineScene.empty() && runtime.ActiveSceneName() != OfflineScene) runtime.LoadScene(OfflineScene);
}

void NetworkManager::StopHost() {
  Network& network = GetNetwork();
  // Read before anything stops, because stopping the client or the server changes what IsHost()
  // answers.
  bool wasHost = network.IsHost();
  if (network.ClientActive()) {
    network.StopClient();
    OnStopClient();
  }
  if (network.ServerActive()) {
    // The match is dropped while hostedMatch_ is still set; it is reset further down.
    if (hostedMatch_ && *matchmaker_) (*matchmaker_)->DropMatch(*hostedMatch_);
    network.StopServer();
    OnStopServer();
  }
  if (wasHost) OnStopHost();
  hostedMatch_.reset();
  relayPort_ = -1;
  dedicated_ = false;
  LoadOfflineScene();
}

void NetworkManager::StopServer() {
  Network& network = GetNetwork();
  if (!network.ServerActive()) return;
  // A host also has a client to stop. StopHost calls the Network directly rather than StopServer
  // or StopClient, so this handover cannot loop.
  if (network.IsHost()) {
    StopHost();
    return;
  }
  if (hostedMatch_ && *matchmaker_) (*matchmaker_)->DropMatch(*hostedMatch_);
  network.StopServer();
  OnStopServer();
  hostedMatch_.reset();
  relayPort_ = -1;
  LoadOfflineScene();
}

void NetworkManager::StopClient() {
  Network& network = GetNetwork();
  // On a host, stopping the client ends the whole host, server included.
  if (network.IsHost()) {
    StopHost();
    return;
  }
  if (!network.ClientActive()) return;
  network.StopClient();
  OnStopClient();
  LoadOfflineScene();
}

void NetworkManager::ServerChangeScene(const std::string& sceneName) { GetNetwork().ServerChangeScene(sceneName); }

// ---------------- default handling ----------------

void NetworkManager::OnServerReady(NetworkConnection& connection) {
  Network& network = GetNetwork();
  network.SetClientReady(connection);
  // A connection that becomes ready again, as after a scene change, keeps the player object it
  // has.
  if (!AutoCreatePlayer || connection.PlayerObject()) return;
  if (connection.IsLocal() && dedicated_) return;
  OnServerAddPlayer(connection, 0);
}

void NetworkManager::OnServerAddPlayer(NetworkConnection& connection, int playerControllerId) {
  GameObject* original = PlayerPrefab.Get();
  if (!original) {
    GetGameObject().GetRuntime()->GetLog().Error("OnServerAddPlayer: the session manager has no PlayerPrefab");
    return;
  }
  Runtime& runtime = *GetGameObject().GetRuntime();
  const Transform& pose = original->GetTransform();
  GameObject& player = runtime.Instantiate(*original, pose.LocalPosition(), pose.LocalRotation());
  // The copy already exists when the network turns the player down, so it is destroyed here rather
  // than left in the scene without an owner.
  if (!GetNetwork().AddPlayerForConnection(connection, player, playerControllerId)) runtime.Destroy(&player);
}

void NetworkManager::OnClientDisconnect(NetworkConnection&) { StopClient(); }

void NetworkManager::OnClientSceneChanged(NetworkConnection&) { GetNetwork().ClientReady(); }

// ---------------- matchmaking ----------------

void NetworkManager::StartMatchMaker() {
  if (*matchmaker_) return;
  // The manager's own factory wins over the process default; either one may be unset.
  MatchmakerFactory& factory = matchmakerFactory_ ? matchmakerFactory_ : DefaultMatchmakerFactory();
  if (!factory) {
    GetGameObject().GetRuntime()->GetLog().Error("StartMatchMaker: no matchmaking client is available");
    return;
  }
  *matchmaker_ = factory();
}

void NetworkManager::StopMatchMaker() { matchmaker_->reset(); }

// May be called before or after the server starts: before, StartServerWith uses the port and tells
// the relay; after, TellRelay does so at once with the port already bound.
void NetworkManager::ListenRelay(const MatchInfo& match, int listenPort) {
  hostedMatch_ = match;
  relayPort_ = listenPort;
  TellRelay();
}

void NetworkManager::TellRelay() {
  Network& network = GetNetwork();
  if (!hostedMatch_ || !*matchmaker_ || !network.ServerActive()) return;
  (*matchmaker_)->ListenRelay(*hostedMatch_, network.ServerPort());
}

}  // namespace morkel
