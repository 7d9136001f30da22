// protocol.h: the messages between a server and its clients (private to runtime/net).
//
// A packet carries the messages of one flush for one connection and channel, split at message
// boundaries past kPacketBytes so that a packet fits one datagram (a single larger message travels
// alone, in the transport's fragments). Each message is framed as a packed byte length, then that many bytes: a packed kind
// and the kind's body, in the forms of wire.h:
//
//   kind  name         from    body
//    1    SceneChange  server  string scene ("": stay in the scene you have)
//    2    Ready        client  -
//    3    SpawnBegin   server  -   (the objects a client finds on joining follow; their client side
//    4    SpawnEnd     server  -    starts at SpawnEnd, once all of them exist)
//    5    Spawn        server  netId, packed flags (1 owned by you, 2 your player object, 4 placed in a
//                              scene, 8 active), then a packed scene id (flag 4) or a string template
//                              id, Vec3 position, Quat rotation, packed component count, and for each
//                              networked component: packed byte length, its full state
//    6    Destroy      server  netId
//    7    Owner        server  netId, packed flags (1 owned by you, 2 your player object)
//    8    State        server  netId, packed component index, the component's update (to the end)
//    9    Command      client  netId, packed component index, name hash, parameters in order
//   10    Rpc          server  as Command
//   11    TargetRpc    server  as Command
//   12    Refused      server  string reason (the server closes the connection a second later)
//   13    PoseState    server  netId, packed component index, uint16 sequence (two bytes, low first; it
//                              wraps), the component's update of its poses only (to the end). Mostly
//                              on the unreliable channel; a receiver drops one that is not newer than
//                              the last it applied for that component.
//
// A component's full state: each class level that has state, base first, writes its variables in
// declaration order, then its own block. An update: each such level writes the component's whole
// dirty mask (packed), then its variables whose bits are set, in bit order, then its own block.
// Pose variables (and all the state of a class that chose the unreliable channel) travel in
// PoseState messages of their own; the rest in State messages, reliably.
#pragma once

#include "runtime/net/network.h"

namespace morkel {

enum class Network::MsgKind : uint8_t {
  SceneChange = 1,
  Ready = 2,
  SpawnBegin = 3,
  SpawnEnd = 4,
  Spawn = 5,
  Destroy = 6,
  Owner = 7,
  State = 8,
  Command = 9,
  Rpc = 10,
  TargetRpc = 11,
  Refused = 12,
  PoseState = 13,
};

struct Network::Handler {
  MsgKind kind;
  bool serverSide;   // handles the kind when it arrives at the server (else at a client)
  const char* name;  // counted under this name unless the handler counts by message name itself
  bool counted;
  void (*handle)(Network& network, NetworkConnection& from, NetReader& reader);
};

// Starts `writer` anew with a message of `kind` (a Network::MsgKind).
inline void BeginMessage(NetWriter& writer, uint8_t kind) {
  writer.Clear();
  writer.WritePacked(kind);
}

inline constexpr size_t kPacketBytes = 1200;
inline constexpr size_t kMaxTemplateIdBytes = 512;

namespace spawnflags {
inline constexpr uint32_t kOwned = 1;
inline constexpr uint32_t kPlayer = 2;
inline constexpr uint32_t kPlaced = 4;
inline constexpr uint32_t kActive = 8;
}  // namespace spawnflags

}  // namespace morkel
