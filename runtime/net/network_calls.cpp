// network_calls.cpp: commands, RPCs and target RPCs: where they run, when they are sent, and how an
// arriving one is checked against its class table (and a command against its sender) before its body
// runs.
#include "runtime/net/network_calls.h"

#include "runtime/core/lifecycle.h"
#include "runtime/net/network_peers.h"
#include "runtime/net/network_replication.h"
#include "runtime/net/network_spawning.h"
#include "runtime/net/protocol.h"

#include <cstdio>

namespace morkel {

namespace {
// Takes each networked call from its issuing side to its body. Issue picks the path by the entry's
// kind and the session's role: Run executes the body here, Write builds a message for the
// replication layer to send, or a log line refuses the call. Arriving messages first pass
// ReadTarget, which turns the net id, component index and hash into a Target, and only then does
// the entry's invoke decode the arguments and run the body. Write, ReadTarget and PeekName must
// agree on the order of the header fields. Command bodies run with commandSender_ set, and its
// earlier value is put back afterwards.
std::string HashText(uint32_t hash) {
  // The text needs 11 bytes: "0x", eight digits and the terminator. A hash of 42 gives 0x0000002A.
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", hash);
  return text;
}
}  // namespace

void Network::Calls::Issue(NetworkBehaviour& behaviour, const CallEntry& entry,
                           const std::function<void(NetWriter&)>& write, const std::function<void()>& run) {
  if (entry.kind == CallKind::Command) IssueCommand(behaviour, entry, write, run);
  else IssueRpc(behaviour, entry, write, run);
}

// Runs a body in this process without encoding its arguments. Only a command replaces
// commandSender_, so an RPC body that the host runs from inside a command still sees that
// command's sender.
void Network::Calls::Run(NetworkBehaviour& behaviour, const CallEntry& entry, const std::function<void()>& run,
                         NetworkConnection* sender) {
  // Kept because command bodies can nest: one that issues another command on the server must find
  // its own sender again when the inner call returns.
  NetworkConnection* previous = commandSender_;
  if (entry.kind == CallKind::Command) commandSender_ = sender;
  net_.runtime_.GetLifecycle().Call(behaviour, entry.name.c_str(), run);
  commandSender_ = previous;
}

// Lays out kind, net id, component index, hash and then arguments. ReadTarget starts at the net
// id, so the kind has to be consumed before a handler gets the reader.
void Network::Calls::Write(NetWriter& writer, const NetworkIdentity& identity, const NetworkBehaviour& behaviour,
                           const CallEntry& entry, const std::function<void(NetWriter&)>& write) const {
  MsgKind kind = entry.kind == CallKind::Command ? MsgKind::Command
                 : entry.kind == CallKind::Rpc   ? MsgKind::Rpc
                                                 : MsgKind::TargetRpc;
  writer.Clear();
  writer.WritePacked(static_cast<uint8_t>(kind));
  writer.WriteNetId(identity.NetId());
  // Callers have to rule out the unnumbered index -1 first, since the cast would turn it into
  // 4294967295.
  writer.WritePacked(static_cast<uint32_t>(behaviour.live_->index));
  writer.WriteHash(entry.hash);
  write(writer);
}

void Network::Calls::IssueCommand(NetworkBehaviour& behaviour, const CallEntry& entry,
                                  const std::function<void(NetWriter&)>& write, const std::function<void()>& run) {
  NetworkIdentity* identity = behaviour.Identity();
  // The server role is tested before the client role because a host has both; the other order
  // would take a host's command down the sending path and its ownership check.
  if (net_.serverActive_) {
    // An owner counts only while the object is spawned on the server. Otherwise the command is
    // credited to the host's own connection, which can be null when the server has no client of
    // its own.
    NetworkConnection* owner = identity && identity->live_->onServer ? identity->live_->owner : nullptr;
    Run(behaviour, entry, run, owner ? owner : net_.peers_->Local());
    return;
  }
  if (!net_.clientActive_) {
    net_.runtime_.GetLog().Error("Command function " + entry.name + " called on server.");
    return;
  }
  // The index stays -1 until the component has been numbered for the network, and without it the
  // server could not tell which component is meant.
  if (!identity || !identity->IsClient() || behaviour.live_->index < 0) {
    net_.runtime_.GetLog().Warning("Command " + entry.name + " was not sent: '" + behaviour.Name() +
                                   "' is not spawned on this client");
    return;
  }
  if (!identity->HasAuthority()) {
    net_.runtime_.GetLog().Warning("Command " + entry.name + " was not sent: this client does not own '" +
                                   behaviour.Name() + "'");
    return;
  }
  NetworkConnection* server = net_.peers_->Server();
  // StartClient leaves clientConnected_ false, so a command issued before the connection is up is
  // dropped here without a log line.
  if (!server || !net_.clientConnected_) return;
  NetWriter message;
  Write(message, *identity, behaviour, entry, write);
  net_.replication_->Send(*server, entry.channel, message, entry.hash, entry.name);
}

void Network::Calls::IssueRpc(NetworkBehaviour& behaviour, const CallEntry& entry,
                              const std::function<void(NetWriter&)>& write, const std::function<void()>& run) {
  if (!net_.serverActive_) {
    net_.runtime_.GetLog().Error("RPC Function " + entry.name + " called on client.");
    return;
  }
  NetworkIdentity* identity = behaviour.Identity();
  if (!identity || !identity->live_->onServer || behaviour.live_->index < 0) {
    net_.runtime_.GetLog().Warning(std::string(CallKindName(entry.kind)) + " " + entry.name + " was not sent: '" +
                                   behaviour.Name() + "' is not spawned");
    return;
  }
  // No client has a copy to run this on. Returning here also keeps the host's own client from
  // running the body.
  if (identity->ServerOnly) return;
  if (entry.kind == CallKind::TargetRpc) {
    NetworkConnection* owner = identity->live_->owner;
    if (!owner) {
      net_.runtime_.GetLog().Warning("TargetRPC " + entry.name + " was not sent: '" + behaviour.Name() +
                                     "' has no owner");
      return;
    }
    // An owner on this machine shares the object, so there is no state to flush and no message to
    // build. If it is not ready the call is dropped quietly, just as for a remote owner.
    if (owner->local_) {
      if (owner->ready_) Run(behaviour, entry, run, nullptr);
      return;
    }
    if (!owner->ready_) return;
    // The flush must come before the call is queued and use the same channel, or the body could
    // run on the owner with older variable values.
    net_.replication_->SendPendingState(*identity, entry.channel);
    NetWriter message;
    Write(message, *identity, behaviour, entry, write);
    net_.replication_->Send(*owner, entry.channel, message, entry.hash, entry.name);
    return;
  }
  net_.replication_->SendPendingState(*identity, entry.channel);
  NetWriter message;
  Write(message, *identity, behaviour, entry, write);
  net_.replication_->SendToReady(*identity, entry.channel, message, entry.hash, entry.name);
  NetworkConnection* local = net_.peers_->Local();
  // The host runs the body last, after the message is queued, so whatever the body itself sends
  // follows this call. The body may also destroy the object, and nothing after this point uses it.
  if (local && local->ready_ && !entry.skipOnHost) Run(behaviour, entry, run, nullptr);
}

// ---------------- arriving calls ----------------

bool Network::Calls::ReadTarget(NetworkConnection& from, NetReader& reader, CallKind kind, Target& target) {
  uint32_t netId, index, hash;
  reader.ReadNetId(netId);
  reader.ReadPacked(index);
  reader.ReadHash(hash);
  std::string kindName = CallKindName(kind);
  // One test covers all three reads, and none of the values is used before it.
  if (!reader.Ok()) {
    net_.peers_->Reject(from, kindName, reader.Error());
    return false;
  }
  target.identity = net_.spawning_->Find(netId);
  if (!target.identity) {
    // A server never reuses ids: one below the next it would give out belonged to an object that is
    // gone now, so the message is simply late. A client may not have the object (yet, or any more).
    bool issuedOnce = net_.spawning_->IssuedOnce(netId);
    // With 12 as the next id to give out, a command for object 9 is dropped quietly as late, while
    // one for object 40 is rejected. On a client a missing object is never held against the
    // server.
    if (&from == net_.peers_->Server() || issuedOnce) return false;
    net_.peers_->Reject(from, kindName + " for object " + std::to_string(netId), "no such object");
    return false;
  }
  std::string objectName = target.identity->GetGameObject().Name();
  // The bound is checked before the slot is touched. A slot can also be empty, because the list
  // holds references whose component may be gone.
  if (index >= target.identity->live_->behaviours.size() || !target.identity->live_->behaviours[index]) {
    net_.peers_->Reject(from, kindName + " on '" + objectName + "'",
                        "no networked component #" + std::to_string(index));
    return false;
  }
  target.behaviour = target.identity->live_->behaviours[index].Get();
  // The lookup uses the table of the component's actual class, so a hash known only to another
  // class is rejected.
  target.entry = target.behaviour->GetNetClass().FindCall(hash);
  if (!target.entry) {
    net_.peers_->Reject(from, kindName + " on '" + objectName + "'", "unknown message hash " + HashText(hash));
    return false;
  }
  target.label = kindName + " " + target.entry->name + " on '" + objectName + "'";
  // The message kind and the table must agree, so a Command message cannot start a body declared
  // as an RPC.
  if (target.entry->kind != kind) {
    net_.peers_->Reject(from, target.label,
                        std::string("declared in the table as ") + CallKindName(target.entry->kind));
    return false;
  }
  return true;
}

void Network::Calls::HandleCommand(NetworkConnection& from, NetReader& reader) {
  Target target;
  if (!ReadTarget(from, reader, CallKind::Command, target)) return;
  // Only commands arriving by message are held to ownership here; those issued on the server go
  // through IssueCommand and run whoever the owner is.
  if (target.identity->live_->owner != &from) {
    net_.peers_->Reject(from, target.label, "the connection does not own the object");
    return;
  }
  const CallEntry& entry = *target.entry;
  // Counted before invoke consumes the reader, so the size recorded is that of the arguments
  // without the header.
  net_.Count(net_.received_, entry.hash, entry.name, reader.Remaining());
  bool refused = false;
  std::string why;
  NetworkConnection* previous = commandSender_;
  commandSender_ = &from;
  net_.runtime_.GetLifecycle().Call(*target.behaviour, entry.name.c_str(), [&] {
    refused = !entry.invoke(*target.behaviour, reader, entry, net_.Context(), why);
  });
  commandSender_ = previous;
  // The label was built before the body ran, so this line does not need the object to exist still.
  if (refused) net_.peers_->Reject(from, target.label, why);
}

void Network::Calls::HandleRpc(NetworkConnection& from, NetReader& reader) {
  HandleClientCall(from, reader, CallKind::Rpc);
}

void Network::Calls::HandleTargetRpc(NetworkConnection& from, NetReader& reader) {
  HandleClientCall(from, reader, CallKind::TargetRpc);
}

// Shared by both client-side kinds. Ownership is not tested and commandSender_ is left alone,
// since the server has already chosen who receives the call.
void Network::Calls::HandleClientCall(NetworkConnection& from, NetReader& reader, CallKind kind) {
  Target target;
  if (!ReadTarget(from, reader, kind, target)) return;
  const CallEntry& entry = *target.entry;
  net_.Count(net_.received_, entry.hash, entry.name, reader.Remaining());
  bool refused = false;
  std::string why;
  net_.runtime_.GetLifecycle().Call(*target.behaviour, entry.name.c_str(), [&] {
    refused = !entry.invoke(*target.behaviour, reader, entry, net_.Context(), why);
  });
  if (refused) net_.peers_->Reject(from, target.label, why);
}

// Takes the reader by value, so the caller's read position does not move. It serves messages that
// are rejected anyway, so an unknown object, component or hash merely falls back to the hex text,
// and an unreadable header to "?".
std::string Network::Calls::PeekName(NetReader reader) const {
  uint32_t netId, index, hash;
  reader.ReadNetId(netId);
  reader.ReadPacked(index);
  reader.ReadHash(hash);
  if (!reader.Ok()) return "?";
  if (NetworkIdentity* identity = net_.spawning_->Find(netId); identity && index < identity->live_->behaviours.size())
    if (NetworkBehaviour* behaviour = identity->live_->behaviours[index].Get())
      if (const CallEntry* entry = behaviour->GetNetClass().FindCall(hash)) return entry->name;
  return HashText(hash);
}

// Rejects the message whether or not its target exists; the lookup only supplies a name for the
// log.
void Network::Calls::HandleRpcOnServer(NetworkConnection& from, NetReader& reader) {
  std::string name = PeekName(reader);
  net_.runtime_.GetLog().Error("RPC " + name + " called on server.");
  net_.peers_->Reject(from, "RPC " + name, "a client may not send RPCs");
}

void Network::Calls::HandleCommandOnClient(NetworkConnection& from, NetReader& reader) {
  std::string name = PeekName(reader);
  net_.runtime_.GetLog().Error("Command " + name + " called on client.");
  net_.peers_->Reject(from, "Command " + name, "a server does not send commands");
}

}  // namespace morkel
