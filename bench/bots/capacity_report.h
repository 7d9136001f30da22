// capacity_report.h: what one load run of morkel-bots measured, the traffic floor it is held against,
// and the capacity report (a Markdown table, the goals as ratios, an SVG plot) made from many runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morkel::capacity {

// Bytes a client needs each second to see `others` moving characters, each updating 5 times a second,
// when state leaves once every `sendTick` seconds: (1/T) × 42 × d + 5 × 22 × N, with d datagrams per
// tick (⌈22 × 5 × T × N / 1390⌉: IPv4, UDP and ENet headers of 42 bytes per datagram, 22 bytes an
// update, 1390 bytes of payload a datagram). At least one datagram a tick.
double FloorBytesPerSecond(int others, double sendTick);

// The upstream a client needs: its own character's updates and the acknowledgements.
inline constexpr double kUpstreamFloor = 360;
// Each traffic goal allows this much over its floor; the frame goal is in milliseconds.
inline constexpr double kTrafficAllowance = 1.3;
inline constexpr double kFrameGoalMs = 16;

// One run: `bots` clients against one server, measured over `seconds` after every join.
struct Row {
  int bots = 0;
  int zombies = 0;           // zombies the server kept alive during the run
  double seconds = 0;        // the measured window
  double sendTick = 0.1;
  double serverP50Ms = 0;    // the server's frame work, as its status line gives it
  double serverP99Ms = 0;    // the worst p99 of the window's status lines
  double serverCpu = 0;      // share of one core, 0..1 (and beyond on many threads)
  double botsCpu = 0;        // the load tool's own share of one core
  double botFps = 0;         // frames a second each bot client ran
  double downPerClient = 0;  // bytes a second, the server's sending with all framing, per player
  double upPerClient = 0;    // bytes a second a bot client sent with all framing
  int joined = 0;
  int joinsRefused = 0;
  int disconnects = 0;       // clients that lost the server after joining

  double Floor() const { return FloorBytesPerSecond(bots - 1, sendTick); }
};

// A row as one tab-separated line (the columns in Row's order), and back; nullopt for a line that is
// not one.
std::string FormatRow(const Row& row);
std::optional<Row> ParseRow(std::string_view line);

// What the tool reads from the server's "status:" line.
struct ServerStatusLine {
  int players = 0;
  double outBytes = 0;  // total bytes sent, as far as the line's unit keeps them
  double inBytes = 0;
  double p50Ms = 0;
  double p99Ms = 0;
};
// Reads the line from anywhere in `text` (a log line with its time in front will do).
std::optional<ServerStatusLine> ParseStatusLine(std::string_view text);

// The whole report: `intro`, the plot, the table, the goals (each a ratio; at most 1 meets it), then
// `appendix` (Markdown both).
std::string FormatReport(const std::vector<Row>& rows, const std::string& svgName, const std::string& intro,
                         const std::string& appendix = "");
// Down and up per client against their floors, and the frame p99, over the number of bots.
std::string PlotSvg(const std::vector<Row>& rows);

}  // namespace morkel::capacity
