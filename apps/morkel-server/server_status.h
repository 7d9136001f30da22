// server_status.h: the dedicated server's "status" line for its operator: asked for by a `status` line
// on standard input or by SIGUSR1, answered on standard output and in the log.
#pragma once

#include "runtime/core/runtime.h"

#include <cstdint>
#include <string>

namespace morkel {

struct ServerStatus {
  int players = 0;       // remote players connected (the server's own client is none)
  int maxPlayers = 0;
  std::string match;     // the level, and the match's name when it is online
  double uptime = 0;     // seconds of wall time since the start
  uint64_t bytesIn = 0;  // message bytes received and bytes sent (with the transport's framing)
  uint64_t bytesOut = 0;
  double frameP50 = 0;   // seconds of work per frame (waiting for the next frame left out), recent frames
  double frameP99 = 0;
  double clientIn = 0;   // bytes a second per player, received and sent, over the last minute
  double clientOut = 0;
};

// "status: players 1/8, match Forest \"Pines\", uptime 0:01:05, traffic in 12.3 KB, out 456.7 KB, frame p50
// 0.41 ms, p99 1.20 ms, per player in 361 B/s, out 1.3 KB/s".
std::string FormatStatus(const ServerStatus& status);

// The status of the server running in `runtime`.
ServerStatus ReadStatus(Runtime& runtime, const std::string& match, double uptime);

// Installs the SIGUSR1 handler and, each frame, answers `status` lines read from standard input (no
// more than what is waiting: the frame never blocks) and the signal; keeps the frames' work times, and
// writes the status line to the log once a minute.
void InstallStatusRequests(Runtime& runtime, std::string match);

}  // namespace morkel
