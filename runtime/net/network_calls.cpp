// network_calls.cpp: commands, RPCs and target RPCs: where they run, when they are sent, and how an
// arriving one is checked against its class table before its body runs.
#include "runtime/net/network.h"

#include "runtime/core/lifecycle.h"
#include "runtime/net/protocol.h"

#include <cstdio>

namespace morkel {

namespace {
std::string HashText(uint32_t hash) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", hash);
  return text;
}
}  // namespace

void Network::IssueCall(NetworkBehaviour& behaviour, const CallEntry& entry,
                        const std::function<void(NetWriter&)>& write, const std::function<void()>& run) {
  if (entry.kind == CallKind::Command) IssueCommand(behaviour, entry, write, run);
  else IssueRpc(behaviour, entry, write, run);
}

void Network::RunCall(NetworkBehaviour& behaviour, const CallEntry& entry, const std::function<void()>& run,
                      NetworkConnection* sender) {
  NetworkConnection* previous = commandSender_;
  if (entry.kind == CallKind::Command) commandSender_ = sender;
  runtime_.GetLifecycle().Call(behaviour, entry.name.c_str(), run);
  commandSender_ = previous;
}

void Network::WriteCall(NetWriter& writer, const NetworkIdentity& identity, const NetworkBehaviour& behaviour,
                        const CallEntry& entry, const std::function<void(NetWriter&)>& write) const {
  MsgKind kind = entry.kind == CallKind::Command ? MsgKind::Command
                 : entry.kind == CallKind::Rpc   ? MsgKind::Rpc
                                                 : MsgKind::TargetRpc;
  writer.Clear();
  writer.WritePacked(static_cast<uint8_t>(kind));
  writer.WriteNetId(identity.NetId());
  writer.WritePacked(static_cast<uint32_t>(behaviour.live_->index));
  writer.WriteHash(entry.hash);
  write(writer);
}

void Network::IssueCommand(NetworkBehaviour& behaviour, const CallEntry& entry,
                           const std::function<void(NetWriter&)>& write, const std::function<void()>& run) {
  NetworkIdentity* identity = behaviour.Identity();
  if (serverActive_) {
    NetworkConnection* owner = identity && identity->live_->onServer ? identity->live_->owner : nullptr;
    RunCall(behaviour, entry, run, owner ? owner : localConnection_);
    return;
  }
  if (!clientActive_) {
    runtime_.GetLog().Error("Command function " + entry.name + " called on server.");
    return;
  }
  if (!identity || !identity->IsClient() || behaviour.live_->index < 0) {
    runtime_.GetLog().Warning("Command " + entry.name + " was not sent: '" + behaviour.Name() +
                              "' is not spawned on this client");
    return;
  }
  if (!identity->HasAuthority()) {
    runtime_.GetLog().Warning("Command " + entry.name + " was not sent: this client does not own '" +
                              behaviour.Name() + "'");
    return;
  }
  if (!serverConnection_ || !clientConnected_) return;
  NetWriter message;
  WriteCall(message, *identity, behaviour, entry, write);
  Send(*serverConnection_, entry.channel, message, entry.hash, entry.name);
}

void Network::IssueRpc(NetworkBehaviour& behaviour, const CallEntry& entry, const std::function<void(NetWriter&)>& write,
                       const std::function<void()>& run) {
  if (!serverActive_) {
    runtime_.GetLog().Error("RPC Function " + entry.name + " called on client.");
    return;
  }
  NetworkIdentity* identity = behaviour.Identity();
  if (!identity || !identity->live_->onServer || behaviour.live_->index < 0) {
    runtime_.GetLog().Warning(std::string(CallKindName(entry.kind)) + " " + entry.name + " was not sent: '" +
                              behaviour.Name() + "' is not spawned");
    return;
  }
  if (identity->ServerOnly) return;
  if (entry.kind == CallKind::TargetRpc) {
    NetworkConnection* owner = identity->live_->owner;
    if (!owner) {
      runtime_.GetLog().Warning("TargetRPC " + entry.name + " was not sent: '" + behaviour.Name() + "' has no owner");
      return;
    }
    if (owner->local_) {
      if (owner->ready_) RunCall(behaviour, entry, run, nullptr);
      return;
    }
    if (!owner->ready_) return;
    SendPendingState(*identity, entry.channel);
    NetWriter message;
    WriteCall(message, *identity, behaviour, entry, write);
    Send(*owner, entry.channel, message, entry.hash, entry.name);
    return;
  }
  SendPendingState(*identity, entry.channel);
  NetWriter message;
  WriteCall(message, *identity, behaviour, entry, write);
  SendToReady(*identity, entry.channel, message, entry.hash, entry.name);
  if (localConnection_ && localConnection_->ready_ && !entry.skipOnHost) RunCall(behaviour, entry, run, nullptr);
}

// ---------------- arriving calls ----------------

bool Network::ReadCallTarget(NetworkConnection& from, NetReader& reader, CallKind kind, CallTarget& target) {
  uint32_t netId, index, hash;
  reader.ReadNetId(netId);
  reader.ReadPacked(index);
  reader.ReadHash(hash);
  std::string kindName = CallKindName(kind);
  if (!reader.Ok()) {
    Reject(from, kindName, reader.Error());
    return false;
  }
  target.identity = FindIdentity(netId);
  if (!target.identity) {
    // A server never reuses ids: one below the next it would give out belonged to an object that is
    // gone now, so the message is simply late. A client may not have the object (yet, or any more).
    bool issuedOnce = netId != 0 && netId < nextNetId_;
    if (&from == serverConnection_.get() || issuedOnce) return false;
    Reject(from, kindName + " for object " + std::to_string(netId), "no such object");
    return false;
  }
  std::string objectName = target.identity->GetGameObject().Name();
  if (index >= target.identity->live_->behaviours.size() || !target.identity->live_->behaviours[index]) {
    Reject(from, kindName + " on '" + objectName + "'", "no networked component #" + std::to_string(index));
    return false;
  }
  target.behaviour = target.identity->live_->behaviours[index].Get();
  target.entry = target.behaviour->GetNetClass().FindCall(hash);
  if (!target.entry) {
    Reject(from, kindName + " on '" + objectName + "'", "unknown message hash " + HashText(hash));
    return false;
  }
  target.label = kindName + " " + target.entry->name + " on '" + objectName + "'";
  if (target.entry->kind != kind) {
    Reject(from, target.label, std::string("declared in the table as ") + CallKindName(target.entry->kind));
    return false;
  }
  return true;
}

void Network::HandleCommand(NetworkConnection& from, NetReader& reader) {
  CallTarget target;
  if (!ReadCallTarget(from, reader, CallKind::Command, target)) return;
  if (target.identity->live_->owner != &from) {
    Reject(from, target.label, "the connection does not own the object");
    return;
  }
  const CallEntry& entry = *target.entry;
  Count(received_, entry.hash, entry.name, reader.Remaining());
  bool refused = false;
  std::string why;
  NetworkConnection* previous = commandSender_;
  commandSender_ = &from;
  runtime_.GetLifecycle().Call(*target.behaviour, entry.name.c_str(), [&] {
    refused = !entry.invoke(*target.behaviour, reader, entry, Context(), why);
  });
  commandSender_ = previous;
  if (refused) Reject(from, target.label, why);
}

void Network::HandleRpc(NetworkConnection& from, NetReader& reader) { HandleClientCall(from, reader, CallKind::Rpc); }

void Network::HandleTargetRpc(NetworkConnection& from, NetReader& reader) {
  HandleClientCall(from, reader, CallKind::TargetRpc);
}

void Network::HandleClientCall(NetworkConnection& from, NetReader& reader, CallKind kind) {
  CallTarget target;
  if (!ReadCallTarget(from, reader, kind, target)) return;
  const CallEntry& entry = *target.entry;
  Count(received_, entry.hash, entry.name, reader.Remaining());
  bool refused = false;
  std::string why;
  runtime_.GetLifecycle().Call(*target.behaviour, entry.name.c_str(), [&] {
    refused = !entry.invoke(*target.behaviour, reader, entry, Context(), why);
  });
  if (refused) Reject(from, target.label, why);
}

std::string Network::PeekCallName(NetReader reader) const {
  uint32_t netId, index, hash;
  reader.ReadNetId(netId);
  reader.ReadPacked(index);
  reader.ReadHash(hash);
  if (!reader.Ok()) return "?";
  if (NetworkIdentity* identity = FindIdentity(netId); identity && index < identity->live_->behaviours.size())
    if (NetworkBehaviour* behaviour = identity->live_->behaviours[index].Get())
      if (const CallEntry* entry = behaviour->GetNetClass().FindCall(hash)) return entry->name;
  return HashText(hash);
}

void Network::HandleRpcOnServer(NetworkConnection& from, NetReader& reader) {
  std::string name = PeekCallName(reader);
  runtime_.GetLog().Error("RPC " + name + " called on server.");
  Reject(from, "RPC " + name, "a client may not send RPCs");
}

void Network::HandleCommandOnClient(NetworkConnection& from, NetReader& reader) {
  std::string name = PeekCallName(reader);
  runtime_.GetLog().Error("Command " + name + " called on client.");
  Reject(from, "Command " + name, "a server does not send commands");
}

}  // namespace morkel
