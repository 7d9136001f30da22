// network_replication.h: the network's replication of state (private to runtime/net): what goes out
// and when. Every outgoing message is framed into its connection's packets here, and leaves at the
// frame's flush. Calls leave at the flush of the frame that made them; state updates only at a send
// tick (NetworkSettings::sendTick), where every component whose own send interval has passed turns
// its dirty bits into updates, so a connection gets one datagram a tick however many objects move.
// Pose variables travel unreliably in updates of their own; the last pose is sent again reliably
// once it stops changing, at a settle tick that gathers every stop of its quarter second. Newcomers get
// the full state of every spawned object (reliably); arriving updates and object references still
// waiting for their object are handled here too.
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
  // Sends the object's pending reliable updates now, on `channel` (before a call or an owner change
  // that depends on them).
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
  void HandlePoseState(NetworkConnection& from, NetReader& reader);

  // ---- object references waiting for their object (a client) ----
  void AddPendingRef(NetworkBehaviour& owner, const SyncEntry& entry, uint32_t netId);
  void ResolvePendingRefs(uint32_t netId, GameObject& object);
  void ClearPendingRefs() { pendingRefs_.clear(); }

 private:
  // Whether this flush is a send tick; sets tickTime_ to the tick's nominal time.
  bool SendTickDue(double now);
  // Whether this send tick may carry the reliable resends of stopped poses (every kSettleEvery).
  bool SettleTickDue();
  void FlushState();
  // The component at `index` of `netId` for an arriving update; nullptr (after rejecting what is
  // malformed) when there is none to apply it to.
  NetworkBehaviour* UpdateTarget(NetworkConnection& from, NetReader& reader, const char* kind);
  void ApplyUpdate(NetworkConnection& from, NetReader& reader, NetworkBehaviour& behaviour);
  // A send tick's update of the dirty bits: poses on the unreliable channel in an update of their own,
  // the rest on `channel`; with `settle`, the unchanged poses once more, reliably.
  void SendStateUpdate(NetworkIdentity& identity, NetworkBehaviour& behaviour, uint8_t channel, bool settle);
  // The dirty bits now, reliably on `channel`, poses in their own update.
  void SendDirtyReliably(NetworkIdentity& identity, NetworkBehaviour& behaviour, uint8_t channel);
  // One State (or, with `poses`, PoseState) message of the variables in `mask` to every ready remote
  // connection: the owner's copy without what the owner moves itself, and with what only it may see;
  // the others' without what only the owner may see (none at all when nothing else is in `mask`).
  void SendMasked(NetworkIdentity& identity, NetworkBehaviour& behaviour, uint32_t mask, uint8_t channel, bool poses);
  void FlushConnection(NetworkConnection& connection, Transport& transport);

  Network& net_;
  double nextTick_ = -1e300;
  double tickTime_ = 0;
  double nextSettle_ = -1e300;
  struct PendingRef {
    Ref<NetworkBehaviour> owner;
    const SyncEntry* entry;
    uint32_t netId;
  };
  std::vector<PendingRef> pendingRefs_;
};

}  // namespace morkel
