// network_calls.h: the network's calls (private to runtime/net): commands, RPCs and target RPCs,
// where each runs or is sent, and the checks an arriving one passes before its body runs.
#pragma once

#include "runtime/net/network.h"

#include <functional>
#include <string>

namespace morkel {

class Network::Calls {
 public:
  explicit Calls(Network& network) : net_(network) {}

  // Runs the call here, sends it, or refuses it with its log line (network_behaviour.h tells which).
  void Issue(NetworkBehaviour& behaviour, const CallEntry& entry, const std::function<void(NetWriter&)>& write,
             const std::function<void()>& run);
  // While a command's body runs on the server: the connection it counts as sent by.
  NetworkConnection* Sender() const { return commandSender_; }
  void ConnectionGone(const NetworkConnection& connection) {
    if (commandSender_ == &connection) commandSender_ = nullptr;
  }
  void ServerStopped() { commandSender_ = nullptr; }

  // ---- messages (the handler table routes them here) ----
  void HandleCommand(NetworkConnection& from, NetReader& reader);
  void HandleRpc(NetworkConnection& from, NetReader& reader);
  void HandleTargetRpc(NetworkConnection& from, NetReader& reader);
  void HandleRpcOnServer(NetworkConnection& from, NetReader& reader);
  void HandleCommandOnClient(NetworkConnection& from, NetReader& reader);

 private:
  struct Target {
    NetworkIdentity* identity = nullptr;
    NetworkBehaviour* behaviour = nullptr;
    const CallEntry* entry = nullptr;
    std::string label;  // "Command CmdX on 'Pawn'" for log lines
  };
  bool ReadTarget(NetworkConnection& from, NetReader& reader, CallKind kind, Target& target);
  void HandleClientCall(NetworkConnection& from, NetReader& reader, CallKind kind);
  // The name of the call a message starts with, or its hash in hex.
  std::string PeekName(NetReader reader) const;
  void Write(NetWriter& writer, const NetworkIdentity& identity, const NetworkBehaviour& behaviour,
             const CallEntry& entry, const std::function<void(NetWriter&)>& write) const;
  void Run(NetworkBehaviour& behaviour, const CallEntry& entry, const std::function<void()>& run,
           NetworkConnection* sender);
  void IssueCommand(NetworkBehaviour& behaviour, const CallEntry& entry, const std::function<void(NetWriter&)>& write,
                    const std::function<void()>& run);
  void IssueRpc(NetworkBehaviour& behaviour, const CallEntry& entry, const std::function<void(NetWriter&)>& write,
                const std::function<void()>& run);

  Network& net_;
  NetworkConnection* commandSender_ = nullptr;
};

}  // namespace morkel
