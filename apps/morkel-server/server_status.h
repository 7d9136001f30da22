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
};

// "status: players 1/8, match Forest \"Pines\", uptime 0:01:05, traffic in 12.3 KB, out 456.7 KB".
std::string FormatStatus(const ServerStatus& status);

// The status of the server running in `runtime`.
ServerStatus ReadStatus(Runtime& runtime, const std::string& match, double uptime);

// Installs the SIGUSR1 handler and, each frame, answers `status` lines read from standard input (no
// more than what is waiting: the frame never blocks) and the signal.
void InstallStatusRequests(Runtime& runtime, std::string match);

}  // namespace morkel
