// net_session.h: a test fixture holding several machines (runtimes) on one in-memory network, each
// with a recording session manager, stepped in turn with the same frame time.
#pragma once

#include "tests/runtime/net/net_test_classes.h"
#include "tests/support/machines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace morkel::test {

using Bytes = std::vector<uint8_t>;

// A hand-driven end of a connection that sends crafted messages: a client of a real server, or a
// server that a real client joins.
class RawPeer {
 public:
  explicit RawPeer(MemoryNetwork& network) : transport_(network.CreateTransport()) {}
  void ConnectTo(uint16_t port) { peer_ = transport_->Connect("127.0.0.1", port).value_or(0); }
  uint16_t Listen() {
    transport_->Listen("", 0, 4);
    return transport_->LocalPort();
  }
  // Sends the messages, each framed with its length, in one packet.
  void Send(std::initializer_list<Bytes> messages, uint8_t channel = 0);
  void SendPacket(const Bytes& packet, uint8_t channel = 0);
  // Takes what has arrived by `now`.
  void Pump(double now);

  bool connected = false;
  bool disconnected = false;
  std::vector<Bytes> packets;

 private:
  std::unique_ptr<Transport> transport_;
  PeerId peer_ = 0;
  double now_ = 0;
};

// The kind byte and header of a call message: kind, object id, component index, name hash.
Bytes CallMessage(uint8_t kind, uint32_t netId, uint32_t index, const std::string& name,
                  const std::function<void(NetWriter&)>& arguments = {});

class NetSession : public Machines {
 protected:
  NetSession() : Machines(11) {}

  // A machine with `scene` loaded and a session manager on a persistent object.
  Runtime& Machine(const std::string& name, const std::string& scene = "arena");
  TestManager& Manager(Runtime& machine);

  // A host listening on a free port, stepped until its own player exists.
  Runtime& StartHost(const std::string& name = "host", bool dedicated = false);
  // A client of `host`, stepped until it has joined.
  Runtime& Join(Runtime& host, const std::string& name);

  // The copy on `machine` of the object spawned as `netId`, or nullptr.
  GameObject* Copy(Runtime& machine, uint32_t netId) { return Net(machine).FindObject(netId); }
  template <class T>
  T* CopyOf(Runtime& machine, uint32_t netId) {
    GameObject* object = Copy(machine, netId);
    return object ? object->GetComponent<T>() : nullptr;
  }
  // The player object of `machine`'s own client, as the server sees it.
  GameObject* PlayerOf(Runtime& host, Runtime& client);
  // A copy of template `id` on `host`, given `setup` before it is spawned with `owner`.
  template <class F>
  GameObject& SpawnOn(Runtime& host, const std::string& id, F&& setup, NetworkConnection* owner = nullptr) {
    RuntimeScope scope(host);
    GameObject& object = host.Instantiate(*host.Templates().Get(id));
    setup(object);
    EXPECT_TRUE(Net(host).Spawn(object, owner));
    return object;
  }
  GameObject& SpawnOn(Runtime& host, const std::string& id) {
    return SpawnOn(host, id, [](GameObject&) {});
  }
};

}  // namespace morkel::test
