// morkel_bots.cpp: the load tool. Starts N headless bot clients against a host (or a relay's match),
// each playing a bot script over and over, and measures one row of the capacity report over a window
// after every join: the server's frame p50/p99 and traffic from its status line
// (asked for by SIGUSR1 and read from its log), its CPU from /proc, each bot's upstream at its own
// transport, the joins refused and the clients that lost the server. Not a shipped program.
//
// The bots play in child processes of the tool, at most --per-process (8) to a process, which holds
// their runtimes and steps each in turn on its one thread: so many bots keep their frame rate on a
// machine of many cores. The tool itself only measures and reports.
//
//   morkel-bots --connect 127.0.0.1:7777 --bots 16 --seconds 90 --server-pid PID --server-log FILE
//               [--rows FILE] [--script FILE] [--zombies Z] [--warmup 10] [--frame-time 0.0167]
//   morkel-bots --join-match NAME --relay 127.0.0.1:9100 ...
//   morkel-bots --write-report ROWS --report docs/capacity.md --svg docs/capacity.svg [--notes FILE] [--appendix FILE]
#include "apps/common/session_launcher.h"
#include "bench/bots/capacity_report.h"
#include "game/bot/bot_runner.h"
#include "runtime/net/network.h"
#include "runtime/present/presentation.h"
#include "runtime/ui/gui.h"

#include <CLI/CLI.hpp>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <unordered_map>

namespace morkel {
namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::string connect, joinMatch, relay;
  int bots = 8;
  double seconds = 60;
  double warmup = 10;
  double joinSpacing = 0.25;
  double joinTimeout = 90;
  double frameTime = 1.0 / 60.0;
  double sendTick = 0.1;
  int zombies = 0;
  int serverPid = 0;
  std::string serverLog, rows, script;
  std::string writeReport, report, svg, notes, appendix;
  bool traffic = false;
  int perProcess = 8;
};

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double ProcessCpuSeconds(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) user = std::stoull(field);
    if (index == 15) {
      system = std::stoull(field);
      break;
    }
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The server's status lines written to its log so far.
std::vector<capacity::ServerStatusLine> StatusLines(const std::string& logPath) {
  std::vector<capacity::ServerStatusLine> lines;
  std::ifstream log(logPath);
  for (std::string line; std::getline(log, line);)
    if (auto status = capacity::ParseStatusLine(line)) lines.push_back(*status);
  return lines;
}

// One bot client: its runtime, its session and whether it got in.
struct Bot {
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<SessionLauncher> launcher;
  Clock::time_point lastStep;
  bool connected = false;
  bool done = false;
  uint64_t sentAtStart = 0;
  uint64_t frames = 0;
};

std::optional<BotScript> LoopedScript(const std::string& path, double seconds) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  std::string once((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The script is played as many times as a run can take: a pass is at least a second.
  std::string text;
  for (int pass = 0; pass < static_cast<int>(seconds) + 1; ++pass) text += once + "\n";
  std::string error;
  auto script = ParseBotScript(text, &error);
  if (!script) std::fprintf(stderr, "error: --script: %s\n", error.c_str());
  return script;
}

std::unique_ptr<Bot> StartBotClient(const Options& options, const BotScript& script, int index) {
  auto bot = std::make_unique<Bot>();
  bot->runtime = std::make_unique<Runtime>(RuntimeOptions{.name = "bot" + std::to_string(index),
                                                          .randomSeed = static_cast<uint32_t>(index + 1),
                                                          .echoLog = false});
  Runtime& runtime = *bot->runtime;
  RuntimeScope scope(runtime);
  PresentationOptions screen;
  screen.headless = true;
  screen.audio = false;
  InstallPresentation(runtime, screen);
  runtime.Service<Gui>();
  if (!runtime.LoadSceneNow("bootstrap")) return nullptr;
  StartBot(runtime, script, {.endAfterScript = false, .printSummary = false});
  SessionRequest request;
  if (!options.joinMatch.empty()) {
    request.kind = SessionRequest::Kind::JoinMatch;
    request.matchName = options.joinMatch;
  } else {
    request.kind = SessionRequest::Kind::Connect;
    ParseAddress(options.connect, request.address, request.port);
  }
  if (!options.relay.empty()) ParseAddress(options.relay, request.relayAddress, request.relayPort);
  request.userName = "bot" + std::to_string(index);
  request.headless = true;
  bot->launcher = std::make_unique<SessionLauncher>(request);
  bot->lastStep = Clock::now();
  return bot;
}

// Steps the bot when its frame is due; counts the end of its session.
void StepBot(Bot& bot, const Options& options, capacity::Row& row) {
  if (bot.done) return;
  double elapsed = Seconds(bot.lastStep);
  if (elapsed < options.frameTime) return;
  bot.lastStep = Clock::now();
  Runtime& runtime = *bot.runtime;
  runtime.Step(std::min(elapsed, 0.1));
  bot.frames++;
  Network* network = runtime.FindService<Network>();
  if (network && network->ClientConnected() && !bot.connected) {
    bot.connected = true;
    row.joined++;
  }
  if (bot.launcher->AfterFrame(runtime) == SessionLauncher::Status::Running && !runtime.QuitRequested()) return;
  bot.done = true;
  if (bot.connected) row.disconnects++;
  else row.joinsRefused++;
}

uint64_t BytesSent(Bot& bot) {
  Network* network = bot.runtime->FindService<Network>();
  return network ? network->FullBytesSent() : 0;
}

int WriteReport(const Options& options) {
  std::ifstream in(options.writeReport);
  if (!in) {
    std::fprintf(stderr, "error: cannot read %s\n", options.writeReport.c_str());
    return 1;
  }
  std::vector<capacity::Row> rows;
  for (std::string line; std::getline(in, line);)
    if (auto row = capacity::ParseRow(line)) rows.push_back(*row);
  auto read = [](const std::string& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  };
  std::ofstream(options.report) << capacity::FormatReport(
      rows, std::filesystem::path(options.svg).filename().string(), read(options.notes), read(options.appendix));
  std::ofstream(options.svg) << capacity::PlotSvg(rows);
  std::printf("%s", capacity::FormatReport(rows, options.svg, "").c_str());
  return 0;
}

// A line from `fd`, waiting up to `seconds`; "" when none came (or the other end closed).
std::string ReadLine(int fd, double seconds) {
  std::string line;
  auto start = Clock::now();
  while (Seconds(start) < seconds) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char c = 0;
    if (read(fd, &c, 1) != 1) return "";
    if (c == '\n') return line;
    line += c;
  }
  return "";
}

void WriteLine(int fd, const std::string& line) {
  std::string text = line + "\n";
  [[maybe_unused]] ssize_t written = write(fd, text.data(), text.size());
}

// One group of bots, in a child process: joins them, says "joined J R" once each is in or turned away,
// plays on, snapshots its counters at "start" and answers "stop" with "done JOINED REFUSED DISCONNECTS
// UP SENDING FRAMES" (bytes up and frames over the window, the bots still in it), then ends.
int RunGroup(const Options& options, const BotScript& script, int group, int groups, int first, int count,
             int commandFd, int reportFd) {
  capacity::Row row;
  std::vector<std::unique_ptr<Bot>> bots;
  auto stepAll = [&] {
    for (auto& bot : bots) {
      RuntimeScope scope(*bot->runtime);
      StepBot(*bot, options, row);
    }
  };
  auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
  // The groups' joins interleave: one join every joinSpacing seconds over all of them.
  auto started = Clock::now();
  bool said = false;
  int next = 0;
  std::string pending;
  enum class Phase { Playing, Measuring } phase = Phase::Playing;
  uint64_t framesAtStart = 0;
  std::unordered_map<uint32_t, MessageCounter> sentBefore, receivedBefore;
  uint64_t datagramsBefore = 0;
  auto window = Clock::now();
  for (;;) {
    if (next < count && Seconds(started) >= options.joinSpacing * (group + static_cast<double>(next) * groups)) {
      auto bot = StartBotClient(options, script, first + next);
      if (!bot) return 1;
      bots.push_back(std::move(bot));
      ++next;
    }
    stepAll();
    if (!said) {
      int settled = 0;
      for (auto& bot : bots) settled += bot->connected || bot->done;
      if (settled == count || Seconds(started) > options.joinTimeout) {
        WriteLine(reportFd, "joined " + std::to_string(row.joined) + " " + std::to_string(row.joinsRefused));
        said = true;
      }
    }
    pollfd command{commandFd, POLLIN, 0};
    if (poll(&command, 1, 0) > 0) {
      char c = 0;
      if (read(commandFd, &c, 1) != 1) break;  // the tool is gone
      if (c != '\n') {
        pending += c;
        continue;
      }
      std::string line = pending;
      pending.clear();
      if (line == "start") {
        phase = Phase::Measuring;
        window = Clock::now();
        for (auto& bot : bots) {
          bot->sentAtStart = BytesSent(*bot);
          framesAtStart += bot->frames;
        }
        if (Network* network = bots.empty() ? nullptr : bots[0]->runtime->FindService<Network>()) {
          sentBefore = network->MessagesSent();
          receivedBefore = network->MessagesReceived();
          datagramsBefore = network->DatagramsSent();
        }
      } else if (line == "stop" && phase == Phase::Measuring) {
        const double measured = Seconds(window);
        uint64_t up = 0, frames = 0;
        int sending = 0;
        for (auto& bot : bots) {
          frames += bot->frames;
          if (!bot->connected || bot->done) continue;
          up += BytesSent(*bot) - bot->sentAtStart;
          sending++;
        }
        Network* network = bots.empty() ? nullptr : bots[0]->runtime->FindService<Network>();
        if (network && options.traffic && group == 0) {
          auto print = [&](const char* what, const std::unordered_map<uint32_t, MessageCounter>& now,
                           std::unordered_map<uint32_t, MessageCounter>& before) {
            for (const auto& [kind, counter] : now) {
              const MessageCounter& then = before[kind];
              if (counter.count == then.count) continue;
              std::fprintf(stderr, "bot%d %s %-32s %7.1f/s %8.1f B/s\n", first, what, counter.name.c_str(),
                           static_cast<double>(counter.count - then.count) / measured,
                           static_cast<double>(counter.bytes - then.bytes) / measured);
            }
          };
          print("sent", network->MessagesSent(), sentBefore);
          print("received", network->MessagesReceived(), receivedBefore);
          std::fprintf(stderr, "bot%d datagrams sent %.1f/s\n", first,
                       static_cast<double>(network->DatagramsSent() - datagramsBefore) / measured);
        }
        WriteLine(reportFd, "done " + std::to_string(row.joined) + " " + std::to_string(row.joinsRefused) + " " +
                                std::to_string(row.disconnects) + " " + std::to_string(up) + " " +
                                std::to_string(sending) + " " + std::to_string(frames - framesAtStart));
        break;
      }
    }
    pause();
  }
  for (auto& bot : bots) {
    RuntimeScope scope(*bot->runtime);
    bot->runtime->Shutdown();
  }
  return 0;
}

int Run(const Options& options) {
  auto script = LoopedScript(options.script, options.joinTimeout + options.warmup + options.seconds + 60);
  if (!script) return 1;
  capacity::Row row;
  row.bots = options.bots;
  row.zombies = options.zombies;
  row.sendTick = options.sendTick;

  // The bots play in groups of at most perProcess, each group a child process of its own, so that many
  // bots keep their frame rate on a machine of many cores.
  struct Group {
    pid_t pid = -1;
    int commandFd = -1, reportFd = -1;
    int count = 0;
  };
  const int perProcess = std::max(1, options.perProcess);
  const int groupCount = (options.bots + perProcess - 1) / perProcess;
  std::vector<Group> groups;
  std::fflush(stdout);
  std::fflush(stderr);
  for (int g = 0, first = 1; g < groupCount; ++g) {
    int count = options.bots / groupCount + (g < options.bots % groupCount ? 1 : 0);
    int command[2], report[2];
    if (pipe(command) != 0 || pipe(report) != 0) return 1;
    pid_t pid = fork();
    if (pid == 0) {
      for (const Group& other : groups) {
        close(other.commandFd);
        close(other.reportFd);
      }
      close(command[1]);
      close(report[0]);
      std::_Exit(RunGroup(options, *script, g, groupCount, first, count, command[0], report[1]));
    }
    close(command[0]);
    close(report[1]);
    groups.push_back({pid, command[1], report[0], count});
    first += count;
  }

  auto started = Clock::now();
  for (Group& group : groups) {
    std::istringstream said(ReadLine(group.reportFd, options.joinTimeout + 30));
    std::string word;
    int joined = 0, refused = 0;
    if (said >> word >> joined >> refused && word == "joined") {
      row.joined += joined;
      row.joinsRefused += refused;
    }
  }
  std::fprintf(stderr, "morkel-bots: %d of %d joined in %.1f s, in %d processes\n", row.joined, options.bots,
               Seconds(started), groupCount);
  std::this_thread::sleep_for(std::chrono::duration<double>(options.warmup));

  // The window: status lines at its start, every 30 s and at its end.
  bool watching = options.serverPid > 0 && !options.serverLog.empty();
  auto askAndWait = [&] {
    std::vector<capacity::ServerStatusLine> lines;
    if (!watching) return lines;
    size_t before = StatusLines(options.serverLog).size();
    kill(options.serverPid, SIGUSR1);
    for (auto wait = Clock::now(); Seconds(wait) < 3;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      lines = StatusLines(options.serverLog);
      if (lines.size() > before) break;
    }
    return lines;
  };
  auto groupsCpu = [&] {
    double cpu = 0;
    for (const Group& group : groups) cpu += ProcessCpuSeconds(group.pid);
    return cpu;
  };
  std::vector<capacity::ServerStatusLine> atStart = askAndWait();
  auto statusStart = Clock::now();
  double serverCpuStart = watching ? ProcessCpuSeconds(options.serverPid) : 0;
  double botsCpuStart = groupsCpu();
  for (Group& group : groups) WriteLine(group.commandFd, "start");
  auto window = Clock::now();
  double lastAsk = 0;
  while (Seconds(window) < options.seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (Seconds(window) - lastAsk >= 30 && Seconds(window) + 5 < options.seconds) {
      lastAsk = Seconds(window);
      if (watching) kill(options.serverPid, SIGUSR1);
    }
  }
  double measured = Seconds(window);
  row.serverCpu = watching ? (ProcessCpuSeconds(options.serverPid) - serverCpuStart) / measured : 0;
  row.botsCpu = (groupsCpu() - botsCpuStart) / measured;
  // The last status line while every bot still plays: a stopped group leaves the server at once.
  std::vector<capacity::ServerStatusLine> atEnd = askAndWait();
  double between = Seconds(statusStart);
  for (Group& group : groups) WriteLine(group.commandFd, "stop");
  uint64_t up = 0, frames = 0;
  int sending = 0, lateJoined = 0, lateRefused = 0;
  for (Group& group : groups) {
    std::istringstream said(ReadLine(group.reportFd, 10));
    std::string word;
    int joined = 0, refused = 0, disconnects = 0, groupSending = 0;
    uint64_t groupUp = 0, groupFrames = 0;
    if (said >> word >> joined >> refused >> disconnects >> groupUp >> groupSending >> groupFrames && word == "done") {
      lateJoined += joined;
      lateRefused += refused;
      row.disconnects += disconnects;
      up += groupUp;
      sending += groupSending;
      frames += groupFrames;
    } else {
      row.disconnects += group.count;  // a group that does not answer lost its bots
    }
  }
  // Bots that got in (or were turned away) after the join phase count too.
  row.joined = std::max(row.joined, lateJoined);
  row.joinsRefused = std::max(row.joinsRefused, lateRefused);
  row.seconds = measured;
  row.upPerClient = sending ? static_cast<double>(up) / measured / sending : 0;
  row.botFps = static_cast<double>(frames) / measured / options.bots;

  if (watching) {
    const std::vector<capacity::ServerStatusLine>& lines = atEnd;
    if (!atStart.empty() && lines.size() > atStart.size()) {
      const capacity::ServerStatusLine& first = atStart.back();
      const capacity::ServerStatusLine& last = lines.back();
      int players = std::max(1, std::min(first.players, last.players));
      row.downPerClient = (last.outBytes - first.outBytes) / between / players;
      row.serverP50Ms = last.p50Ms;
      for (size_t i = atStart.size(); i < lines.size(); ++i) row.serverP99Ms = std::max(row.serverP99Ms, lines[i].p99Ms);
    } else {
      std::fprintf(stderr, "morkel-bots: no status line from the server in %s\n", options.serverLog.c_str());
    }
  }
  for (Group& group : groups) {
    close(group.commandFd);
    close(group.reportFd);
    int status = 0;
    waitpid(group.pid, &status, 0);
  }

  std::string line = capacity::FormatRow(row);
  std::printf("%s\n", line.c_str());
  if (!options.rows.empty()) std::ofstream(options.rows, std::ios::app) << line << "\n";
  return 0;
}

}  // namespace
}  // namespace morkel

int main(int argc, char** argv) {
  morkel::Options options;
  options.script = std::string(MORKEL_BOTS_SOURCE_DIR) + "/wander.bot";
  CLI::App app{"morkel-bots: headless bot clients against a host, and the capacity report."};
  app.add_option("--connect", options.connect, "The host at ADDR:PORT");
  app.add_option("--join-match", options.joinMatch, "Join the relay's match of this name instead");
  app.add_option("--relay", options.relay, "The matchmaking relay at ADDR:PORT");
  app.add_option("--bots", options.bots, "Bot clients")->check(CLI::Range(1, 64));
  app.add_option("--seconds", options.seconds, "Seconds measured after the joins")->check(CLI::Range(1.0, 300.0));
  app.add_option("--warmup", options.warmup, "Seconds between the last join and the measured window");
  app.add_option("--join-spacing", options.joinSpacing, "Seconds between two bots' joins");
  app.add_option("--frame-time", options.frameTime, "Shortest frame of a bot client");
  app.add_option("--send-tick", options.sendTick, "The server's send tick, for the floor");
  app.add_option("--zombies", options.zombies, "Zombies the server keeps (recorded in the row)");
  app.add_option("--server-pid", options.serverPid, "The server process, for its CPU and status lines");
  app.add_option("--server-log", options.serverLog, "The server's log file, where its status lines go");
  app.add_option("--rows", options.rows, "Append the row to this file");
  app.add_option("--script", options.script, "The bot script each client plays over and over");
  app.add_option("--per-process", options.perProcess, "Bots a child process plays at most");
  app.add_flag("--traffic", options.traffic, "Print the first bot's messages sent and received over the window");
  app.add_option("--write-report", options.writeReport, "Make the report from this rows file and exit");
  app.add_option("--report", options.report, "The report's Markdown file")->default_val("docs/capacity.md");
  app.add_option("--svg", options.svg, "The report's plot")->default_val("docs/capacity.svg");
  app.add_option("--notes", options.notes, "Markdown put at the report's top");
  app.add_option("--appendix", options.appendix, "Markdown put at the report's end");
  CLI11_PARSE(app, argc, argv);
  if (!options.writeReport.empty()) return morkel::WriteReport(options);
  if (options.connect.empty() == options.joinMatch.empty()) {
    std::fprintf(stderr, "error: give one of --connect and --join-match\n");
    return 64;
  }
  return morkel::Run(options);
}
