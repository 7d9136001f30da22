// server_status.cpp: the dedicated server's status line.
#include "apps/morkel-server/server_status.h"

#include "runtime/core/frame_times.h"
#include "runtime/net/network.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <csignal>
#include <cstdio>

namespace morkel {

namespace {
// Builds the server's one-line status and answers requests for it from inside the frame loop. Two
// frame hooks share one keeper: the first marks when a frame starts, the second times it, checks
// standard input and this signal flag, and writes the line when asked or when a minute has passed.
// Traffic and player counts come from the network service, frame percentiles from the keeper, and
// per-player rates from the difference to the last minute's mark.
std::atomic<bool> statusSignalled{false};
void OnStatusSignal(int) { statusSignalled = true; }

std::string Bytes(uint64_t bytes) {
  static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  if (unit == 0) std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
  else std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

// Reads what waits on standard input without blocking; true when a whole "status" line came.
bool StatusAsked(std::string& pending, bool& inputOpen) {
  bool asked = false;
  while (inputOpen) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // The zero timeout makes poll return at once. A hang-up counts as readable so that the read
    // below meets the end of input and stops later polling.
    if (poll(&input, 1, 0) <= 0 || !(input.revents & (POLLIN | POLLHUP))) break;
    char buffer[256];
    ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
      inputOpen = false;  // closed (or /dev/null): nothing more to read
      break;
    }
    // A line may arrive in pieces over several frames, so its unfinished tail stays in `pending`
    // for the next call.
    pending.append(buffer, static_cast<size_t>(got));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      std::string line = pending.substr(0, end);
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      asked |= line == "status";
    }
    if (pending.size() > 4096) pending.clear();  // no line that long is a request
  }
  return asked;
}
}  // namespace

std::string FormatStatus(const ServerStatus& status) {
  // The cast drops the fraction: 3725.9 seconds prints as 1:02:05.
  auto seconds = static_cast<long long>(status.uptime);
  char uptime[32];
  std::snprintf(uptime, sizeof uptime, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  char frames[64];
  std::snprintf(frames, sizeof frames, "%.2f ms, p99 %.2f ms", status.frameP50 * 1000, status.frameP99 * 1000);
  auto rate = [](double bytes) { return Bytes(static_cast<uint64_t>(bytes + 0.5)) + "/s"; };
  return "status: players " + std::to_string(status.players) + "/" + std::to_string(status.maxPlayers) + ", match " +
         status.match + ", uptime " + uptime + ", traffic in " + Bytes(status.bytesIn) + ", out " +
         Bytes(status.bytesOut) + ", frame p50 " + frames + ", per player in " + rate(status.clientIn) + ", out " +
         rate(status.clientOut);
}

ServerStatus ReadStatus(Runtime& runtime, const std::string& match, double uptime) {
  ServerStatus status{.match = match, .uptime = uptime};
  Network* network = runtime.FindService<Network>();
  if (!network) return status;
  if (network->ServerActive()) {
    // The server's own client is left out of both the count and the limit; when there is none,
    // nothing is subtracted.
    NetworkConnection* own = network->LocalConnection();
    for (NetworkConnection* connection : network->Connections()) status.players += connection != own;
    status.maxPlayers = network->MaxConnections() - (own ? 1 : 0);
  }
  for (const auto& [kind, counter] : network->MessagesReceived()) status.bytesIn += counter.bytes;
  status.bytesOut = network->FullBytesSent();
  return status;
}

namespace {

// What the status hooks keep between frames.
struct StatusKeeper {
  std::string match;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point frameStart = started;
  FrameTimes frames{4096};
  std::string pending;
  bool inputOpen = true;
  double lastMinute = 0;  // uptime of the last minute's mark, and the traffic then
  uint64_t inAtMinute = 0;
  uint64_t outAtMinute = 0;

  double Uptime() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
  ServerStatus Read(Runtime& runtime) {
    const double uptime = Uptime();
    ServerStatus status = ReadStatus(runtime, match, uptime);
    status.frameP50 = frames.Median();
    status.frameP99 = frames.P99();
    const double span = uptime - lastMinute;
    // The rates average over the time since the last mark: 43320 bytes in 60 seconds with two
    // players give 361 a second each. With no players or no time passed they stay zero, which
    // avoids dividing by zero.
    if (span > 0 && status.players > 0) {
      status.clientIn = static_cast<double>(status.bytesIn - inAtMinute) / span / status.players;
      status.clientOut = static_cast<double>(status.bytesOut - outAtMinute) / span / status.players;
    }
    return status;
  }
};

}  // namespace

void InstallStatusRequests(Runtime& runtime, std::string match) {
  std::signal(SIGUSR1, OnStatusSignal);
  auto keeper = std::make_shared<StatusKeeper>();
  keeper->match = std::move(match);
  runtime.AddPhaseHook(FramePhase::Input, [keeper] { keeper->frameStart = std::chrono::steady_clock::now(); });
  runtime.AddPhaseHook(FramePhase::EndOfFrame, [&runtime, keeper] {
    StatusKeeper& kept = *keeper;
    kept.frames.Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - kept.frameStart).count());
    bool asked = StatusAsked(kept.pending, kept.inputOpen);
    // Runs even when a line already asked, so the flag is cleared and both requests share one
    // answer.
    asked |= statusSignalled.exchange(false);
    const bool minute = kept.Uptime() - kept.lastMinute >= 60;
    if (!asked && !minute) return;
    ServerStatus status = kept.Read(runtime);
    std::string line = FormatStatus(status);
    if (asked) {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    }
    runtime.GetLog().Info(line);
    if (minute) {
      // The marks move only after the line was built from the old ones, and they take the uptime
      // read along with these byte counts so that the next span matches them.
      kept.lastMinute = status.uptime;
      kept.inAtMinute = status.bytesIn;
      kept.outAtMinute = status.bytesOut;
    }
  });
}

}  // namespace morkel
