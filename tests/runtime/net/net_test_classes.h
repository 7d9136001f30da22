// net_test_classes.h: sample networked classes for the network layer's tests: a two-level class in
// the shape of the game's damage and character classes, a mover on the unreliable channel, a door
// placed in scenes, and a session manager that records its callbacks.
#pragma once

#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <string>
#include <vector>

namespace morkel::test {

// Records what happened to one component, in order, and writes it to the machine's log as
// "event: <line>" (for objects that are gone by the time a test looks).
struct Events {
  std::vector<std::string> lines;
  void Add(std::string line) {
    LogInfo("event: " + line);
    lines.push_back(std::move(line));
  }
  size_t Count(const std::string& line) const;
  bool Has(const std::string& line) const { return Count(line) > 0; }
};

class TestDamage : public NetworkBehaviour {
  MORKEL_COMPONENT(TestDamage, NetworkBehaviour)
  MORKEL_NETWORKED(TestDamage)
 public:
  int32_t HP = 100;        // bit 0, hook
  uint8_t Team = 0;        // bit 1
  std::string UserName;    // bit 2
  std::string Secret;      // bit 3, owner only
  Events events;

  void SetHP(int32_t value) { SetSyncVar(&TestDamage::HP, value); }
  void SetTeam(uint8_t value) { SetSyncVar(&TestDamage::Team, value); }
  void SetUserName(const std::string& value) { SetSyncVar(&TestDamage::UserName, value); }
  void SetSecret(const std::string& value) { SetSyncVar(&TestDamage::Secret, value); }
  // The hook stores the value through the setter, as the game's hooks do.
  void OnHPChanged(int32_t value);

  void CmdHit(int32_t damage);
  void RpcDied(int32_t killer, std::string how);
  void TargetToast(std::string text);

  void OnStartServer() override { events.Add("OnStartServer"); }
  void OnStartClient() override { events.Add("OnStartClient HP " + std::to_string(HP)); }
  void OnStartAuthority() override { events.Add("OnStartAuthority"); }
  void OnStopAuthority() override { events.Add("OnStopAuthority"); }
  void OnStartLocalPlayer() override { events.Add("OnStartLocalPlayer"); }
  void OnNetworkDestroy() override { events.Add("OnNetworkDestroy"); }
};

class TestCharacter : public TestDamage {
  MORKEL_COMPONENT(TestCharacter, TestDamage)
  MORKEL_NETWORKED(TestCharacter)
 public:
  Vec3 Position{0, 0, 0};     // bit 4
  float Heading = 0;          // bit 5
  NetworkObjectRef Target;    // bit 6
  Quat Camera{1, 0, 0, 0};    // the level's own block: always in full state, in updates with bit 2

  void SetPosition(Vec3 value) { SetSyncVar(&TestCharacter::Position, value); }
  void SetHeading(float value) { SetSyncVar(&TestCharacter::Heading, value); }
  void SetTarget(GameObject* value) { SetSyncVar(&TestCharacter::Target, value); }

  void CmdMove(Vec3 position, float heading);
  void CmdShoot(Vec3 origin, Vec3 direction, float distance, uint8_t seed);
  void CmdSay(const std::string& text);
  void CmdPoint(GameObject* at);
  void RpcShot(Vec3 origin, uint8_t seed);
  void RpcSay(const std::string& text);

  void WriteCamera(NetWriter& writer, bool initial, uint32_t mask) const;
  bool ReadCamera(NetReader& reader, bool initial, uint32_t mask);
};

// A single float on the unreliable channel, sent every frame it changes.
class TestMover : public NetworkBehaviour {
  MORKEL_COMPONENT(TestMover, NetworkBehaviour)
  MORKEL_NETWORKED(TestMover)
 public:
  float Value = 0;
  std::vector<float> received;  // every value its hook saw, in order
  void SetValue(float value) { SetSyncVar(&TestMover::Value, value); }
  void OnValue(float value) {
    received.push_back(value);
    SetValue(value);
  }
  void RpcPing(int32_t sequence);
  std::vector<int32_t> pings;
};

// A walking thing in the shape of the game's characters: a pose its owner moves (position, heading)
// beside state that must always arrive (health, name).
class TestWalker : public NetworkBehaviour {
  MORKEL_COMPONENT(TestWalker, NetworkBehaviour)
  MORKEL_NETWORKED(TestWalker)
 public:
  Vec3 Position{0, 0, 0};  // bit 0, pose, moved by its owner
  float Heading = 0;       // bit 1, pose
  int32_t Health = 100;    // bit 2
  std::string Label;       // bit 3
  int positionUpdates = 0;  // updates that carried the position, on a client

  void SetPosition(Vec3 value) { SetSyncVar(&TestWalker::Position, value); }
  void SetHeading(float value) { SetSyncVar(&TestWalker::Heading, value); }
  void SetHealth(int32_t value) { SetSyncVar(&TestWalker::Health, value); }
  void SetLabel(const std::string& value) { SetSyncVar(&TestWalker::Label, value); }
  void OnPosition(Vec3 value) {
    ++positionUpdates;
    SetPosition(value);
  }
};

class TestDoor : public NetworkBehaviour {
  MORKEL_COMPONENT(TestDoor, NetworkBehaviour)
  MORKEL_NETWORKED(TestDoor)
 public:
  bool IsOpen = false;
  Events events;
  void SetIsOpen(bool value) { SetSyncVar(&TestDoor::IsOpen, value); }
  void OnDoorOpen(bool open) {
    events.Add(std::string("OnDoorOpen ") + (open ? "true" : "false"));
    SetIsOpen(open);
  }
  void OnStartClient() override { events.Add(std::string("OnStartClient open ") + (IsOpen ? "true" : "false")); }
  void OnStartServer() override { events.Add("OnStartServer"); }
};

// A session manager that records its callbacks, like the game's.
class TestManager : public NetworkManager {
  MORKEL_COMPONENT(TestManager, NetworkManager)
 public:
  Events events;
  void OnServerConnect(NetworkConnection& connection) override {
    events.Add("OnServerConnect " + std::to_string(connection.ConnectionId()));
  }
  void OnServerDisconnect(NetworkConnection& connection) override {
    events.Add("OnServerDisconnect " + std::to_string(connection.ConnectionId()));
  }
  void OnServerReady(NetworkConnection& connection) override {
    events.Add("OnServerReady " + std::to_string(connection.ConnectionId()));
    NetworkManager::OnServerReady(connection);
  }
  void OnClientConnect(NetworkConnection&) override { events.Add("OnClientConnect"); }
  void OnClientDisconnect(NetworkConnection& connection) override {
    events.Add("OnClientDisconnect");
    NetworkManager::OnClientDisconnect(connection);
  }
  void OnServerSceneChanged(const std::string& scene) override { events.Add("OnServerSceneChanged " + scene); }
  void OnStopClient() override { events.Add("OnStopClient"); }
  void OnStopServer() override { events.Add("OnStopServer"); }
};

}  // namespace morkel::test
