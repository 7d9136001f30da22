// network_replication.cpp: replication of state: message framing into packets, the flush, state
// updates from dirty bits, full state for spawns and newcomers, arriving updates, and object
// references that wait for their object.
#include "runtime/net/network_replication.h"

#include "runtime/core/lifecycle.h"
#include "runtime/net/network_peers.h"
#include "runtime/net/network_spawning.h"
#include "runtime/net/protocol.h"

#include <cassert>

namespace morkel {

// ---------------- outgoing messages ----------------

void Network::Replication::Send(NetworkConnection& to, uint8_t channel, const NetWriter& message, uint32_t key,
                                const std::string& name) {
  // Messages to the host's own connection or to one being closed are dropped here, before any
  // counter moves, so callers may loop over connections without testing for either.
  if (to.local_ || to.closing_) return;
  assert(channel < kChannelCount);
  // Prefix plus body, so a 300 byte message with its 2 byte prefix counts as 302. PackedSize must
  // agree with the loop below, or the packet limit and the counters drift from what is written.
  size_t framed = PackedSize(static_cast<uint32_t>(message.Size())) + message.Size();
  auto& packets = to.channels_[channel].packets;
  // A message is not split: one larger than kPacketBytes gets a packet to itself. An empty last
  // buffer, such as the one a flush leaves behind, is filled whatever the message's size.
  if (packets.empty() || (!packets.back().empty() && packets.back().size() + framed > kPacketBytes))
    packets.emplace_back();
  // The packed length, written in place.
  std::vector<uint8_t>& packet = packets.back();
  // Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC
  // 0x02. A length of 0 still writes one byte.
  for (uint32_t length = static_cast<uint32_t>(message.Size());; length >>= 7) {
    if (length < 0x80) {
      packet.push_back(static_cast<uint8_t>(length));
      break;
    }
    packet.push_back(static_cast<uint8_t>(length | 0x80));
  }
  // The bytes are copied, so the caller may reuse its writer for the next message as soon as Send
  // returns.
  packet.insert(packet.end(), message.Bytes().begin(), message.Bytes().end());
  to.stats_.messagesSent++;
  to.stats_.bytesSent += framed;
  net_.Count(net_.sent_, key, name, framed);
}

void Network::Replication::SendToReady(const NetworkIdentity& identity, uint8_t channel, const NetWriter& message,
                                       uint32_t key, const std::string& name) {
  // A server-only object is unknown to the clients, so a message about it would name something
  // they cannot find.
  if (identity.ServerOnly) return;
  for (const auto& connection : net_.peers_->List())
    if (connection->ready_ && !connection->local_) Send(*connection, channel, message, key, name);
}

void Network::Replication::FlushConnection(NetworkConnection& connection, Transport& transport) {
  for (uint8_t channel = 0; channel < kChannelCount; ++channel) {
    auto& packets = connection.channels_[channel].packets;
    // An empty buffer is what the previous flush kept when nothing has been framed on this channel
    // since.
    for (const auto& packet : packets)
      if (!packet.empty()) transport.Send(connection.peer_, channel, packet);
    // The first buffer stays, with its capacity, for the next flush.
    if (packets.size() > 1) packets.resize(1);
    // Must be emptied once handed over, or the next flush would send the same messages again.
    if (!packets.empty()) packets.front().clear();
  }
}

void Network::Replication::Flush() {
  // One reading of the clock serves the whole flush, so the send tick, the transports and the
  // refusal grace agree on the time.
  double now = net_.runtime_.GetClock().time;
  // State goes first: its messages are framed into the same packets that the loops below hand to
  // the transport, so they leave this frame and share packets with the frame's calls.
  if (net_.serverActive_ && SendTickDue(now)) FlushState();
  Peers& peers = *net_.peers_;
  if (Transport* transport = peers.ServerTransport()) {
    for (const auto& connection : peers.List())
      if (!connection->local_) FlushConnection(*connection, *transport);
    // Refused connections close only after this, so a refusal framed this frame has reached the
    // transport before its connection can go.
    transport->Flush(now);
    peers.CloseRefused(now);
  }
  Transport* transport = peers.ClientTransport();
  if (transport && peers.Server()) {
    FlushConnection(*peers.Server(), *transport);
    transport->Flush(now);
  }
}

// ---------------- state updates ----------------

bool Network::Replication::SendTickDue(double now) {
  // The small tolerance keeps rounding in the summed tick times from delaying a tick by a whole
  // frame. nextTick_ starts far in the past, so the first call is due.
  if (now + 1e-9 < nextTick_) return false;
  const double tick = net_.Settings().sendTick;
  // Ticks keep their nominal times, so a late frame does not push every later tick back; a run that
  // fell a whole tick behind starts again from now.
  tickTime_ = nextTick_ > now - tick ? nextTick_ : now;
  // With a tick of 0.05 due at 1.00, a frame at 1.02 takes tick time 1.00 and sets the next to
  // 1.05; a frame at 1.30 is too far behind, takes 1.30 and sets 1.35.
  nextTick_ = tickTime_ + tick;
  return true;
}

namespace {

// Seconds without a change after which a pose sent unreliably is sent again reliably.
constexpr double kSettleAfter = 1.25;
// Those resends leave only at a tick every this many seconds, all together: a client acknowledges
// one packet of them, however many objects stopped since the last.
constexpr double kSettleEvery = 0.25;

// The variables that travel in PoseState messages: the poses, or everything of a class that chose
// the unreliable channel for its state.
uint32_t SequencedMask(const NetworkBehaviour& behaviour) {
  // Every bit set: a class on an unreliable channel has all its variables numbered, so that a late
  // packet cannot overwrite newer values.
  if (!IsReliableChannel(behaviour.StateChannel())) return ~0u;
  return behaviour.GetNetClass().PoseMask();
}

}  // namespace

// Writes at most two messages, one for the owner and one shared by the others, each built when the
// first connection needing it turns up. With nobody ready, nothing is serialised.
void Network::Replication::SendMasked(NetworkIdentity& identity, NetworkBehaviour& behaviour, uint32_t mask,
                                      uint8_t channel, bool poses) {
  const NetClass& table = behaviour.GetNetClass();
  NetworkBehaviour::Live& live = *behaviour.live_;
  NetworkConnection* owner = identity.live_->owner;
  const bool ownerRemote = owner && owner->ready_ && !owner->local_;
  const uint32_t ownerMask = mask & ~table.OwnerMovesMask();
  // The others hold the empty value of an owner-only variable from the full state on, so its
  // changes are not theirs to hear.
  const uint32_t othersMask = mask & ~table.OwnerOnlyMask();
  // With mask 0111, owner-moves 0001 and owner-only 0100, the owner gets 0110 and the others 0011.
  // When both masks come out equal, the owner simply shares the others' message.
  const bool split = ownerRemote && ownerMask != othersMask;
  // One number per call, carried by both copies. Gaps do no harm, since the receiver compares
  // numbers only for newer or older.
  if (poses) ++live.poseSent;
  NetWriter others;
  NetWriter forOwner;
  for (const auto& connection : net_.peers_->List()) {
    if (!connection->ready_ || connection->local_) continue;
    const bool isOwner = split && connection.get() == owner;
    const uint32_t sent = isOwner ? ownerMask : othersMask;
    if (!sent) continue;
    NetWriter& message = isOwner ? forOwner : others;
    // An empty writer means this copy has not been built yet; later connections of the same kind
    // reuse its bytes.
    if (message.Size() == 0) {
      BeginMessage(message, static_cast<uint8_t>(poses ? MsgKind::PoseState : MsgKind::State));
      message.WriteNetId(identity.live_->netId);
      message.WritePacked(static_cast<uint32_t>(live.index));
      if (poses) message.WriteU16(live.poseSent);
      WriteUpdate(behaviour, message, sent, isOwner);
    }
    Send(*connection, channel, message, table.StateKey(), table.StateName());
  }
}

void Network::Replication::SendStateUpdate(NetworkIdentity& identity, NetworkBehaviour& behaviour, uint8_t channel,
                                           bool settle) {
  NetworkBehaviour::Live& live = *behaviour.live_;
  const uint32_t poseMask = behaviour.GetNetClass().PoseMask();
  const uint32_t sequenced = SequencedMask(behaviour);
  const uint32_t dirty = live.dirty;
  // Cleared even if no connection is ready: whoever joins later gets the full state, not these
  // bits.
  live.dirty = 0;
  // The tick's nominal time, not the frame's, so late frames do not stretch a component's send
  // interval.
  live.lastSend = tickTime_;
  live.poseInFlight = false;
  if (identity.ServerOnly) return;
  if (const uint32_t unreliable = dirty & sequenced) {
    SendMasked(identity, behaviour, unreliable, kUnreliableChannel, true);
    live.poseInFlight = (unreliable & poseMask) != 0;
  } else if (settle) {
    // Carries the whole pose mask, as the dirty bits of the earlier sends are gone. It takes a new
    // sequence number too, so an unreliable pose still on its way is dropped if it arrives
    // afterwards.
    SendMasked(identity, behaviour, poseMask, kReliableChannel, true);
  }
  // For a class on an unreliable channel the sequenced mask covers everything, so nothing is left
  // to send here.
  if (const uint32_t reliable = dirty & ~sequenced) SendMasked(identity, behaviour, reliable, channel, false);
}

void Network::Replication::SendDirtyReliably(NetworkIdentity& identity, NetworkBehaviour& behaviour,
                                             uint8_t channel) {
  NetworkBehaviour::Live& live = *behaviour.live_;
  const uint32_t dirty = live.dirty;
  if (!dirty) return;
  // Cleared now so that the next send tick does not repeat these values. lastSend stays as it is,
  // so the component's tick rhythm is unaffected.
  live.dirty = 0;
  const uint32_t sequenced = SequencedMask(behaviour);
  if (dirty & sequenced) live.poseInFlight = false;
  if (identity.ServerOnly) return;
  if (dirty & sequenced) SendMasked(identity, behaviour, dirty & sequenced, channel, true);
  if (dirty & ~sequenced) SendMasked(identity, behaviour, dirty & ~sequenced, channel, false);
}

// Packets of a channel fill in call order, so the state precedes a message that depends on it only
// if that message is sent afterwards on the same channel.
void Network::Replication::SendPendingState(NetworkIdentity& identity, uint8_t channel) {
  Spawning::EachBehaviour(identity,
                          [&](NetworkBehaviour& behaviour) { SendDirtyReliably(identity, behaviour, channel); });
}

bool Network::Replication::SettleTickDue() {
  if (tickTime_ + 1e-9 < nextSettle_) return false;
  // Due at 2.00 and reached at 2.05, the next is 2.25; reached at 2.60, more than a quarter second
  // late, it restarts from there at 2.85.
  nextSettle_ = nextSettle_ > tickTime_ - kSettleEvery ? nextSettle_ + kSettleEvery : tickTime_ + kSettleEvery;
  return true;
}

void Network::Replication::FlushState() {
  // Asked once, before the loop, because the question itself moves the settle clock on; asked per
  // object, only the first would settle.
  const bool settleTick = SettleTickDue();
  for (auto& [netId, ref] : net_.spawning_->Spawned()) {
    NetworkIdentity* identity = ref.Get();
    if (!identity) continue;
    for (const auto& behaviourRef : identity->live_->behaviours) {
      NetworkBehaviour* behaviour = behaviourRef.Get();
      if (!behaviour) continue;
      NetworkBehaviour::Live& live = *behaviour->live_;
      if (!live.dirty && !live.poseInFlight) continue;
      // With an interval of 0.1 and a last send at 1.00, the tick at 1.05 skips and the one at
      // 1.10 sends. The dirty bits wait meanwhile, so several changes to a variable merge into one
      // update.
      if (tickTime_ - live.lastSend + 1e-9 < behaviour->SendInterval()) continue;
      // A pose that went unreliably and has not changed for a while (longer than the slowest pose rate
      // of a moving thing, so that a slow mover is not sent twice) is sent once more, reliably, at
      // the next settle tick.
      const bool settle = settleTick && live.poseInFlight && !(live.dirty & behaviour->GetNetClass().PoseMask()) &&
                          tickTime_ - live.lastSend + 1e-9 >= kSettleAfter;
      if (!live.dirty && !settle) continue;  // a pose in flight, not yet settled
      SendStateUpdate(*identity, *behaviour, static_cast<uint8_t>(behaviour->StateChannel()), settle);
    }
  }
}

void Network::Replication::ResendOwnerOnly(NetworkIdentity& identity, NetworkConnection& to) {
  if (to.local_ || !to.ready_ || identity.ServerOnly) return;
  NetWriter message;
  Spawning::EachBehaviour(identity, [&](NetworkBehaviour& behaviour) {
    const NetClass& table = behaviour.GetNetClass();
    if (!table.OwnerOnlyMask()) return;
    BeginMessage(message, static_cast<uint8_t>(MsgKind::State));
    message.WriteNetId(identity.live_->netId);
    message.WritePacked(static_cast<uint32_t>(behaviour.live_->index));
    // The flag follows the owner as it stands at this moment, so an owner change must be stored
    // before this is called.
    WriteUpdate(behaviour, message, table.OwnerOnlyMask(), identity.live_->owner == &to);
    Send(to, kReliableChannel, message, table.StateKey(), table.StateName());
  });
}

NetworkBehaviour* Network::Replication::UpdateTarget(NetworkConnection& from, NetReader& reader, const char* kind) {
  Peers& peers = *net_.peers_;
  uint32_t netId, index;
  reader.ReadNetId(netId);
  reader.ReadPacked(index);
  // One check covers both reads; neither value is used before it.
  if (!reader.Ok()) {
    peers.Reject(from, kind, reader.Error());
    return nullptr;
  }
  NetworkIdentity* identity = net_.spawning_->Find(netId);
  if (!identity) return nullptr;  // not spawned here (yet, or any more): quietly ignored
  // The index comes from the wire, so it is checked before use. A valid index whose component has
  // since gone yields nullptr without a rejection.
  if (index >= identity->live_->behaviours.size()) {
    peers.Reject(from, std::string(kind) + " of '" + identity->GetGameObject().Name() + "'",
                 "no networked component #" + std::to_string(index));
    return nullptr;
  }
  return identity->live_->behaviours[index].Get();
}

void Network::Replication::ApplyUpdate(NetworkConnection& from, NetReader& reader, NetworkBehaviour& behaviour) {
  const NetClass& table = behaviour.GetNetClass();
  // Counted before reading, while Remaining still holds the whole update; the ids and sequence
  // number already read are left out.
  net_.Count(net_.received_, table.StateKey(), table.StateName(), reader.Remaining());
  bool ok = true;
  net_.runtime_.GetLifecycle().Call(behaviour, "state update",
                                    [&] { ok = ReadUpdate(behaviour, reader, net_.Context()); });
  // Leftover bytes are rejected as well, since they mean both sides disagree about the layout of
  // the update.
  if (!ok || !reader.AtEnd())
    net_.peers_->Reject(from, table.StateName() + " of '" + behaviour.GetGameObject().Name() + "'",
                        reader.Error() ? reader.Error() : "bytes after the update");
}

void Network::Replication::HandleState(NetworkConnection& from, NetReader& reader) {
  if (NetworkBehaviour* behaviour = UpdateTarget(from, reader, "State")) ApplyUpdate(from, reader, *behaviour);
}

void Network::Replication::HandlePoseState(NetworkConnection& from, NetReader& reader) {
  NetworkBehaviour* behaviour = UpdateTarget(from, reader, "PoseState");
  if (!behaviour) return;
  uint16_t sequence;
  if (!reader.ReadU16(sequence)) return net_.peers_->Reject(from, "PoseState", reader.Error());
  // The signed 16 bit difference survives wrapping: 2 after 65535 gives 3 and is newer, 5 after 7
  // gives -2 and is dropped, and a repeat gives 0 and is dropped too. The first update is taken
  // whatever its number.
  NetworkBehaviour::Live& live = *behaviour->live_;
  // Older than what this machine shows (overtaken on the way): dropped.
  if (live.posesSeen && static_cast<int16_t>(static_cast<uint16_t>(sequence - live.poseApplied)) <= 0) return;
  live.poseApplied = sequence;
  live.posesSeen = true;
  ApplyUpdate(from, reader, *behaviour);
}

// ---------------- full state ----------------

void Network::Replication::WriteFullStates(NetWriter& writer, const NetworkIdentity& identity, bool forOwner) const {
  const NetworkIdentity::Live& live = *identity.live_;
  writer.WritePacked(static_cast<uint32_t>(live.behaviours.size()));
  NetWriter state;
  // A component that is gone still writes a block, of length 0, because the reader matches blocks
  // to components by position.
  for (const auto& ref : live.behaviours) {
    state.Clear();
    if (const NetworkBehaviour* behaviour = ref.Get()) WriteFullState(*behaviour, state, forOwner);
    writer.WritePacked(static_cast<uint32_t>(state.Size()));
    writer.WriteRaw(state.View());
  }
}

void Network::Replication::ReadFullStates(NetworkConnection& from, NetReader& reader, NetworkIdentity& identity,
                                          uint32_t count) {
  Peers& peers = *net_.peers_;
  GameObject& object = identity.GetGameObject();
  NetworkIdentity::Live& live = *identity.live_;
  // Blocks carry no names, so with differing counts they could land in the wrong components; none
  // is applied.
  if (count != live.behaviours.size()) {
    peers.Reject(from, "Spawn of '" + object.Name() + "'",
                 "the server has " + std::to_string(count) + " networked components, this machine " +
                     std::to_string(live.behaviours.size()));
    return;
  }
  // Reading state may run component code that destroys the object. The loop tests this reference
  // before it touches `live` again.
  Ref<NetworkIdentity> alive(identity);
  for (uint32_t index = 0; index < count && alive; ++index) {
    uint32_t length;
    NetReader block;
    // Without a readable length the start of the next block is unknown, so the remaining ones are
    // given up.
    if (!reader.ReadPacked(length) || !reader.ReadBlock(length, block)) {
      peers.Reject(from, "Spawn of '" + object.Name() + "'", reader.Error());
      break;
    }
    NetworkBehaviour* behaviour = live.behaviours[index].Get();
    // Its block has already been taken from the reader, so the next component still gets its own.
    if (!behaviour) continue;
    bool ok = true;
    net_.runtime_.GetLifecycle().Call(*behaviour, "full state",
                                      [&] { ok = ReadFullState(*behaviour, block, net_.Context()); });
    // Each block has its own reader, so a bad one is rejected alone and the loop goes on with the
    // next.
    if (!ok || !block.AtEnd())
      peers.Reject(from, "Spawn of '" + object.Name() + "'",
                   std::string(behaviour->GetNetClass().ClassName()) + ": " +
                       (block.Error() ? block.Error() : "bytes after the state"));
  }
}

void Network::Replication::SendSpawned(NetworkConnection& to) {
  // References are copied first, so that writing the messages does not depend on the spawn table
  // staying unchanged; an object that goes meanwhile is skipped.
  std::vector<Ref<NetworkIdentity>> objects;
  for (const auto& [netId, ref] : net_.spawning_->Spawned()) objects.push_back(ref);
  NetWriter message;
  BeginMessage(message, static_cast<uint8_t>(MsgKind::SpawnBegin));
  Send(to, kReliableChannel, message, NameHash("SpawnBegin"), "SpawnBegin");
  for (const auto& ref : objects) {
    NetworkIdentity* identity = ref.Get();
    if (!identity || identity->ServerOnly) continue;
    net_.spawning_->WriteSpawn(message, *identity, to);
    Send(to, kReliableChannel, message, NameHash("Spawn"), "Spawn");
  }
  BeginMessage(message, static_cast<uint8_t>(MsgKind::SpawnEnd));
  Send(to, kReliableChannel, message, NameHash("SpawnEnd"), "SpawnEnd");
}

// ---------------- object references ----------------

void Network::Replication::AddPendingRef(NetworkBehaviour& owner, const SyncEntry& entry, uint32_t netId) {
  // The owner is held by a reference that notices its end, but the entry by plain address, so the
  // entry must outlive the wait.
  pendingRefs_.push_back({Ref<NetworkBehaviour>(owner), &entry, netId});
}

void Network::Replication::ResolvePendingRefs(uint32_t netId, GameObject& object) {
  // Due entries are moved out before any is resolved, since resolving may run code that adds to
  // the list being erased from. Entries whose owner has gone are dropped on the way, whatever id
  // they wait for.
  std::vector<PendingRef> due;
  std::erase_if(pendingRefs_, [&](const PendingRef& pending) {
    if (!pending.owner) return true;
    if (pending.netId != netId) return false;
    due.push_back(pending);
    return true;
  });
  // The owner is looked up again here, as resolving an earlier entry may have destroyed it.
  for (const PendingRef& pending : due)
    if (NetworkBehaviour* owner = pending.owner.Get()) pending.entry->resolve(*owner, netId, object);
}

}  // namespace morkel
