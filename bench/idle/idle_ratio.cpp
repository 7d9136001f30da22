// idle_ratio.cpp: what an idle dedicated host costs per simulated step, against a plain ENet server
// loop at the same step rate measured in the same run: ENet's own service loop (a host on 127.0.0.1
// with no peers, enet_host_service until empty, then a sleep to the next step), the least any host
// built on the library spends while nobody plays.
//
// The host runs twice as a child process (`morkel-server --seconds`, a short run and a long one) and
// the difference of the two takes its start-up out: CPU (user and system, from wait4) over frames
// (from its log's "Stopped after N frames"). The ENet loop runs on a thread during the long run.
//
//   morkel_idle_ratio SERVER [--seconds 20] [--short 4] [--frame-time 0.0166667] [--log-dir DIR]
#include <enet/enet.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct HostRun {
  double cpu = 0;
  long frames = -1;
};

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec * 1e-6; }

HostRun RunHost(const std::string& server, double seconds, double frameTime, const std::string& log) {
  std::remove(log.c_str());
  std::string secondsText = std::to_string(seconds), frameText = std::to_string(frameTime);
  pid_t child = fork();
  if (child == 0) {
    freopen("/dev/null", "r", stdin);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execl(server.c_str(), server.c_str(), "--bind", "127.0.0.1", "--port", "0", "--prefs", ":memory:", "--log",
          log.c_str(), "--seconds", secondsText.c_str(), "--frame-time", frameText.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  HostRun run;
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return run;
  run.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  std::ifstream file(log);
  for (std::string line; std::getline(file, line);)
    if (size_t at = line.find("Stopped after "); at != std::string::npos)
      run.frames = std::atol(line.c_str() + at + 14);
  return run;
}

// ENet's server loop at one step every `frameTime` seconds until `stop`; its steps and thread CPU.
void EnetLoop(double frameTime, std::atomic<bool>& stop, long& steps, double& cpu) {
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = 0;
  ENetHost* host = enet_host_create(&address, 64, 3, 0, 0);
  if (!host) return;
  timespec start{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
  auto next = Clock::now();
  while (!stop) {
    ENetEvent event;
    while (enet_host_service(host, &event, 0) > 0)
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    enet_host_flush(host);
    ++steps;
    next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frameTime));
    if (next < Clock::now()) next = Clock::now();
    std::this_thread::sleep_until(next);
  }
  timespec end{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
  cpu = static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
  enet_host_destroy(host);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: morkel_idle_ratio SERVER [--seconds S] [--short S] [--frame-time T] [--log-dir DIR]\n");
    return 64;
  }
  std::string server = argv[1], logDir = "/tmp";
  double seconds = 20, shortSeconds = 4, frameTime = 1.0 / 60.0;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--seconds") seconds = std::atof(argv[i + 1]);
    else if (option == "--short") shortSeconds = std::atof(argv[i + 1]);
    else if (option == "--frame-time") frameTime = std::atof(argv[i + 1]);
    else if (option == "--log-dir") logDir = argv[i + 1];
  }
  if (enet_initialize() != 0) return 1;
  HostRun brief = RunHost(server, shortSeconds, frameTime, logDir + "/idle-short.log");
  std::atomic<bool> stop{false};
  long steps = 0;
  double enetCpu = 0;
  std::thread peer([&] { EnetLoop(frameTime, stop, steps, enetCpu); });
  HostRun full = RunHost(server, shortSeconds + seconds, frameTime, logDir + "/idle-long.log");
  stop = true;
  peer.join();
  enet_deinitialize();
  if (brief.frames < 0 || full.frames <= brief.frames || steps == 0) {
    std::fprintf(stderr, "idle: the host's runs gave no frame counts (see %s)\n", logDir.c_str());
    return 1;
  }
  double host = (full.cpu - brief.cpu) / static_cast<double>(full.frames - brief.frames);
  double peerStep = enetCpu / static_cast<double>(steps);
  std::printf("idle host CPU per step:     %.2f us (%ld frames over %.0f s at %.1f Hz)\n", host * 1e6,
              full.frames - brief.frames, seconds, 1 / frameTime);
  std::printf("ENet server loop per step:  %.2f us (%ld steps, same rate, same run)\n", peerStep * 1e6, steps);
  std::printf("host / ENet loop:           %.2f (goal at most 1)\n", peerStep > 0 ? host / peerStep : 0.0);
  return 0;
}
