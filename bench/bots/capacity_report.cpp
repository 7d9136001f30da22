// capacity_report.cpp: the traffic floor, rows of the capacity report and their Markdown and SVG forms.
#include "bench/bots/capacity_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace morkel::capacity {

namespace {
// FloorBytesPerSecond is where these four are used. The header spells out the same figures in its
// formula, so a change here needs one there too.
constexpr double kHeaderBytes = 42;   // IPv4, UDP and ENet per datagram
constexpr double kUpdateBytes = 22;   // one character's update
constexpr double kUpdatesPerSecond = 5;
constexpr double kDatagramPayload = 1390;

// Rounds for display only: 0.996 with two decimals becomes "1.00". Callers compare the unrounded
// value, so the text and a verdict based on the number can differ in the last digit.
std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// A size as the server's status line writes it ("456 B", "12.3 KB", "1.5 MB"), in bytes.
std::optional<double> ParseSize(std::string_view text) {
  // strtod needs a terminated string, which a string_view does not promise, hence the copy.
  std::string copy(text);
  char* end = nullptr;
  double value = std::strtod(copy.c_str(), &end);
  if (end == copy.c_str()) return std::nullopt;
  std::string unit(end);
  // With nothing but blanks left, find_first_not_of gives npos and the erase empties the unit, so
  // no known unit matches and the result is nullopt.
  unit.erase(0, unit.find_first_not_of(' '));
  static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB"};
  double scale = 1;
  // Each step up the list multiplies by 1024. "1.5 MB" fails on B and KB, then matches with a
  // scale of 1048576 and gives 1572864.
  for (const char* known : kUnits) {
    // The unit must end the text or be followed by a comma or slash, so "KB/s" counts as KB while
    // a longer word starting with B is refused.
    if (unit.rfind(known, 0) == 0 && (unit.size() == std::char_traits<char>::length(known) ||
                                       unit[std::char_traits<char>::length(known)] == ',' ||
                                       unit[std::char_traits<char>::length(known)] == '/'))
      return value * scale;
    scale *= 1024;
  }
  return std::nullopt;
}

// The text after `key` up to the next comma (or the end).
std::optional<std::string_view> Field(std::string_view line, std::string_view key) {
  // Takes the first occurrence of the key. The result is a view into the caller's text, so that
  // text must outlive it.
  size_t at = line.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(at + key.size());
  return rest.substr(0, rest.find(','));
}
}  // namespace

double FloorBytesPerSecond(int others, double sendTick) {
  // Row::Floor passes bots - 1, which is negative for a default Row; the clamp makes that zero
  // others.
  others = std::max(others, 0);
  // For 200 others at a tick of 0.1 s, 2200 bytes fall due per tick, so 2200 / 1390 rounds up to 2
  // datagrams and the floor is 840 + 22000 = 22840 bytes a second. With no others one datagram a
  // tick still leaves, giving 420. sendTick must be above zero because the headers are divided by
  // it.
  double datagrams = std::max(1.0, std::ceil(kUpdateBytes * kUpdatesPerSecond * sendTick * others / kDatagramPayload));
  return kHeaderBytes * datagrams / sendTick + kUpdatesPerSecond * kUpdateBytes * others;
}

std::string FormatRow(const Row& row) {
  // The stream's default precision keeps six significant digits, so 22840.567 is written as
  // 22840.6 and reads back as that. The column order must match the extraction order in ParseRow.
  std::ostringstream out;
  out << row.bots << '\t' << row.zombies << '\t' << row.seconds << '\t' << row.sendTick << '\t' << row.serverP50Ms
      << '\t' << row.serverP99Ms << '\t' << row.serverCpu << '\t' << row.botsCpu << '\t' << row.botFps << '\t'
      << row.downPerClient << '\t' << row.upPerClient << '\t' << row.joined << '\t' << row.joinsRefused << '\t'
      << row.disconnects;
  return out.str();
}

std::optional<Row> ParseRow(std::string_view line) {
  // Extraction skips any whitespace, so spaces separate columns as well as tabs.
  std::istringstream in{std::string(line)};
  Row row;
  if (!(in >> row.bots >> row.zombies >> row.seconds >> row.sendTick >> row.serverP50Ms >> row.serverP99Ms >>
        row.serverCpu >> row.botsCpu >> row.botFps >> row.downPerClient >> row.upPerClient >> row.joined >>
        row.joinsRefused >> row.disconnects))
    return std::nullopt;
  // A further column means the line has another layout, so it is refused; trailing blanks alone
  // are accepted.
  std::string extra;
  if (in >> extra) return std::nullopt;
  // Floor divides by sendTick, so a row that would make it meaningless is turned away here.
  if (row.bots < 1 || row.sendTick <= 0) return std::nullopt;
  return row;
}

std::optional<ServerStatusLine> ParseStatusLine(std::string_view text) {
  size_t at = text.find("status: players ");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view line = text.substr(at);
  // Cutting at the line end keeps the searches below from picking up a key in a later log line.
  line = line.substr(0, line.find('\n'));
  ServerStatusLine status;
  auto players = Field(line, "players ");
  auto in = Field(line, "traffic in ");
  auto out = Field(line, ", out ");
  auto p50 = Field(line, "frame p50 ");
  auto p99 = Field(line, ", p99 ");
  // All five fields must be present; a partly matching line yields nothing rather than zeros.
  if (!players || !in || !out || !p50 || !p99) return std::nullopt;
  // atoi stops at the first character that is not a digit, so text after the count is ignored, as
  // atof does below with what follows the milliseconds.
  status.players = std::atoi(std::string(*players).c_str());
  auto inBytes = ParseSize(*in);
  auto outBytes = ParseSize(*out);
  if (!inBytes || !outBytes) return std::nullopt;
  status.inBytes = *inBytes;
  status.outBytes = *outBytes;
  status.p50Ms = std::atof(std::string(*p50).c_str());
  status.p99Ms = std::atof(std::string(*p99).c_str());
  return status;
}

// Rows appear in the order given, once in the table and once under the goals. The header, the
// alignment line and the cells are separate strings, so a new column must be added to all three.
std::string FormatReport(const std::vector<Row>& rows, const std::string& svgName, const std::string& intro,
                         const std::string& appendix) {
  std::string out = "# Capacity\n\n";
  out += intro;
  if (!intro.empty() && intro.back() != '\n') out += '\n';
  out += "\n![Traffic per client and server frame p99 over the number of bots](" + svgName + ")\n\n";
  out += "| bots | zombies | seconds | frame p50 ms | frame p99 ms | server CPU | bots CPU | bot fps | down B/s | "
         "floor B/s | down / floor | up B/s | up / 360 | joined | joins refused | disconnects |\n";
  out += "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  for (const Row& row : rows) {
    // The ratios here are to the bare floor, while the goals below include the allowance: 1.25 in
    // the table becomes 1.25 / 1.3 = 0.96 there.
    out += "| " + std::to_string(row.bots) + " | " + std::to_string(row.zombies) + " | " + Fixed(row.seconds, 0) +
           " | " + Fixed(row.serverP50Ms, 2) + " | " + Fixed(row.serverP99Ms, 2) + " | " +
           Fixed(row.serverCpu * 100, 1) + " % | " + Fixed(row.botsCpu * 100, 0) + " % | " + Fixed(row.botFps, 1) +
           " | " + Fixed(row.downPerClient, 0) + " | " + Fixed(row.Floor(), 0) + " | " +
           Fixed(row.downPerClient / row.Floor(), 2) + " | " + Fixed(row.upPerClient, 0) + " | " +
           Fixed(row.upPerClient / kUpstreamFloor, 2) + " | " + std::to_string(row.joined) + " | " +
           std::to_string(row.joinsRefused) + " | " + std::to_string(row.disconnects) + " |\n";
  }
  out += "\n## Goals\n\nEach as a ratio to its bound: at most 1 meets it.\n\n";
  for (const Row& row : rows) {
    std::string label = std::to_string(row.bots) + " bots" +
                        (row.zombies ? ", " + std::to_string(row.zombies) + " zombies" : std::string());
    // The test uses the exact ratio, so 1.004 prints as "1.00 (missed)".
    auto verdict = [](double ratio) { return Fixed(ratio, 2) + (ratio <= 1 ? " (met)" : " (missed)"); };
    // Runs without zombies are judged on traffic alone, runs with them on frame time alone. The
    // 1.3, 360 and 16 in the labels are plain text and do not follow the constants.
    if (row.zombies == 0) {
      out += "- " + label + ": down / (1.3 × floor) " +
             verdict(row.downPerClient / (kTrafficAllowance * row.Floor())) + "; up / (1.3 × 360 B/s) " +
             verdict(row.upPerClient / (kTrafficAllowance * kUpstreamFloor)) + "\n";
    } else {
      out += "- " + label + ": frame p99 / 16 ms " + verdict(row.serverP99Ms / kFrameGoalMs) + "\n";
    }
  }
  if (!appendix.empty()) out += "\n" + appendix;
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

std::string PlotSvg(const std::vector<Row>& rows) {
  constexpr double kWidth = 640, kHeight = 360, kLeft = 70, kRight = 70, kTop = 30, kBottom = 50;
  // Only runs without zombies are plotted. Working on copies lets the sort leave the caller's
  // order alone, and the sort makes each polyline run from left to right.
  std::vector<Row> traffic;
  for (const Row& row : rows)
    if (row.zombies == 0) traffic.push_back(row);
  std::sort(traffic.begin(), traffic.end(), [](const Row& a, const Row& b) { return a.bots < b.bots; });
  // Starting at 1 avoids dividing by zero when there are no rows, and starting maxMs at the goal
  // keeps 16 ms within the scale.
  int maxBots = 1;
  double maxBytes = 1, maxMs = kFrameGoalMs;
  for (const Row& row : traffic) {
    maxBots = std::max(maxBots, row.bots);
    maxBytes = std::max({maxBytes, row.downPerClient, row.Floor() * kTrafficAllowance, row.upPerClient});
    maxMs = std::max(maxMs, row.serverP99Ms);
  }
  // A tenth of headroom keeps the highest point below the top edge.
  maxBytes *= 1.1;
  maxMs *= 1.1;
  // The plot area is 500 by 280, so with a maximum of 100 bots, 50 lands at 70 + 250 = 320.
  auto x = [&](double bots) { return kLeft + bots / maxBots * (kWidth - kLeft - kRight); };
  // SVG's y grows downwards, so values are subtracted from the bottom: zero sits at 310 and the
  // scale's maximum at 30.
  auto yBytes = [&](double bytes) { return kHeight - kBottom - bytes / maxBytes * (kHeight - kTop - kBottom); };
  auto yMs = [&](double ms) { return kHeight - kBottom - ms / maxMs * (kHeight - kTop - kBottom); };
  // `value` picks the figure from a row and `y` picks the left or right scale; an empty `dash`
  // draws a solid line.
  auto line = [&](auto value, auto y, const char* colour, const char* dash) {
    std::string points;
    for (const Row& row : traffic) points += Fixed(x(row.bots), 1) + "," + Fixed(y(value(row)), 1) + " ";
    std::string svg = "<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" stroke-width=\"2\"" +
                      (dash[0] ? " stroke-dasharray=\"" + std::string(dash) + "\"" : std::string()) + " points=\"" +
                      points + "\"/>\n";
    // The circles keep a single run visible, since a polyline of one point draws no line.
    for (const Row& row : traffic)
      svg += "<circle cx=\"" + Fixed(x(row.bots), 1) + "\" cy=\"" + Fixed(y(value(row)), 1) + "\" r=\"3\" fill=\"" +
             colour + "\"/>\n";
    return svg;
  };
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Fixed(kWidth, 0) + "\" height=\"" +
                    Fixed(kHeight, 0) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  double bottom = kHeight - kBottom, right = kWidth - kRight;
  svg += "<line x1=\"" + Fixed(kLeft, 0) + "\" y1=\"" + Fixed(bottom, 0) + "\" x2=\"" + Fixed(right, 0) + "\" y2=\"" +
         Fixed(bottom, 0) + "\" stroke=\"black\"/>\n";
  svg += "<line x1=\"" + Fixed(kLeft, 0) + "\" y1=\"" + Fixed(kTop, 0) + "\" x2=\"" + Fixed(kLeft, 0) + "\" y2=\"" +
         Fixed(bottom, 0) + "\" stroke=\"black\"/>\n";
  svg += "<line x1=\"" + Fixed(right, 0) + "\" y1=\"" + Fixed(kTop, 0) + "\" x2=\"" + Fixed(right, 0) + "\" y2=\"" +
         Fixed(bottom, 0) + "\" stroke=\"black\"/>\n";
  // Labels stand at the bot counts actually run, not at even steps.
  for (const Row& row : traffic)
    svg += "<text x=\"" + Fixed(x(row.bots), 1) + "\" y=\"" + Fixed(bottom + 16, 0) + "\" text-anchor=\"middle\">" +
           std::to_string(row.bots) + "</text>\n";
  // Both axes share five tick heights; at the smallest time scale, 17.6 ms, the right one reads
  // 0.0, 4.4, 8.8, 13.2 and 17.6.
  for (int i = 0; i <= 4; ++i) {
    double bytes = maxBytes * i / 4, ms = maxMs * i / 4;
    svg += "<text x=\"" + Fixed(kLeft - 6, 0) + "\" y=\"" + Fixed(yBytes(bytes) + 4, 1) + "\" text-anchor=\"end\">" +
           Fixed(bytes, 0) + "</text>\n";
    svg += "<text x=\"" + Fixed(right + 6, 0) + "\" y=\"" + Fixed(yMs(ms) + 4, 1) + "\">" + Fixed(ms, 1) + "</text>\n";
  }
  svg += "<text x=\"" + Fixed((kLeft + right) / 2, 0) + "\" y=\"" + Fixed(kHeight - 12, 0) +
         "\" text-anchor=\"middle\">bot clients</text>\n";
  svg += "<text x=\"14\" y=\"" + Fixed(kTop - 10, 0) + "\">B/s per client</text>\n";
  svg += "<text x=\"" + Fixed(right - 30, 0) + "\" y=\"" + Fixed(kTop - 10, 0) + "\">frame p99 ms</text>\n";
  // Each dashed bound takes the colour of the measured line it limits. The legend below repeats
  // these colours by hand, so change both together.
  svg += line([](const Row& row) { return row.downPerClient; }, yBytes, "#1f77b4", "");
  svg += line([](const Row& row) { return row.Floor() * kTrafficAllowance; }, yBytes, "#1f77b4", "6,4");
  svg += line([](const Row& row) { return row.upPerClient; }, yBytes, "#2ca02c", "");
  svg += line([](const Row&) { return kUpstreamFloor * kTrafficAllowance; }, yBytes, "#2ca02c", "6,4");
  svg += line([](const Row& row) { return row.serverP99Ms; }, yMs, "#d62728", "");
  const char* legend[][2] = {{"#1f77b4", "down"},      {"#1f77b4", "1.3 × floor (dashed)"},
                             {"#2ca02c", "up"},        {"#2ca02c", "1.3 × 360 B/s (dashed)"},
                             {"#d62728", "frame p99"}};
  for (size_t i = 0; i < std::size(legend); ++i)
    svg += "<text x=\"" + Fixed(kLeft + 10, 0) + "\" y=\"" + Fixed(kTop + 14 + 15.0 * static_cast<double>(i), 0) +
           "\" fill=\"" + legend[i][0] + "\">" + legend[i][1] + "</text>\n";
  return svg + "</svg>\n";
}

}  // namespace morkel::capacity
