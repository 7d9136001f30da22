// network_replication.h: the network's replication of state (private to runtime/net): what goes out
// and when. Every outgoing message is framed into its connection's packets here, and leaves at the
// frame's flush, which first turns the dirty bits of the spawned components into state updates.
// Newcomers get the full state of every spawned object; arriving updates and object references
// still waiting for their object are handled here too.
#pragma once

#include "runtime/net/network.h"

#include <vector>

namespace morkel {

class Network::Replication {
 public:
  explicit Replication(Network& network) : net_(network) {}

  // ---- outgoing messages ----
  // Frames `message` into `to`'s packets of `channel`, to leave at the flush (counted under `key`).
  void Send(NetworkConnection& to, uint8_t channel, const NetWriter& message, uint32_t key, const std::string& name);
  // To every ready remote connection, unless the object is server-only.
  void SendToReady(const NetworkIdentity& identity, uint8_t channel, const NetWriter& message, uint32_t key,
                   const std::string& name);
  // The frame's flush: due state updates, then every connection's packets to its transport.
  void Flush();

  // ---- state ----
  // Sends the object's pending updates now (before a call or an owner change that depends on them).
  void SendPendingState(NetworkIdentity& identity, uint8_t channel);
  // The owner-only variables again, as `to` may now see them (owner changes).
  void ResendOwnerOnly(NetworkIdentity& identity, NetworkConnection& to);
  // The full state of every networked component of a Spawn message: count, then a sized block each.
  void WriteFullStates(NetWriter& writer, const NetworkIdentity& identity, bool forOwner) const;
  // Stores a Spawn message's full states (`count` blocks); bad ones are rejected.
  void ReadFullStates(NetworkConnection& from, NetReader& reader, NetworkIdentity& identity, uint32_t count);
  // A newcomer: SpawnBegin, every spawned object with its full state, SpawnEnd.
  void SendSpawned(NetworkConnection& to);
  void HandleState(NetworkConnection& from, NetReader& reader);

  // ---- object references waiting for their object (a client) ----
  void AddPendingRef(NetworkBehaviour& owner, const SyncEntry& entry, uint32_t netId);
  void ResolvePendingRefs(uint32_t netId, GameObject& object);
  void ClearPendingRefs() { pendingRefs_.clear(); }

 private:
  void FlushState();
  void SendStateUpdate(NetworkIdentity& identity, NetworkBehaviour& behaviour, uint8_t channel);
  void FlushConnection(NetworkConnection& connection, Transport& transport);

  Network& net_;
  struct PendingRef {
    Ref<NetworkBehaviour> owner;
    const SyncEntry* entry;
    uint32_t netId;
  };
  std::vector<PendingRef> pendingRefs_;
};

}  // namespace morkel
