// capacity_report_test.cpp: the traffic floor, the status line the load tool reads, and the report's
// rows and columns.
#include "bench/bots/capacity_report.h"

#include <gtest/gtest.h>

namespace morkel::capacity {
namespace {

// The expected floors add two parts: 42 bytes for each datagram sent in a second, and 22 bytes
// five times a second for each other player. For 64 others at 0.2 s, 1408 bytes a tick need two
// datagrams, so 2 x 42 x 5 = 420 and 64 x 110 = 7040. With no others one datagram a tick still
// counts.
TEST(CapacityFloor, CountsOneHeaderPerDatagramAndTwentyTwoBytesPerUpdate) {
  struct Case {
    int others;
    double tick;
    double floor;
  };
  // d = ceil(22 * 5 * T * N / 1390): one datagram a tick up to 126 others at 0.1 s, two beyond.
  for (const Case& c : {Case{8, 0.1, 420 + 880}, Case{0, 0.1, 420}, Case{63, 0.1, 420 + 6930},
                        Case{127, 0.1, 840 + 13970}, Case{64, 0.2, 420 + 7040}, Case{8, 0.05, 840 + 880}})
    EXPECT_DOUBLE_EQ(FloorBytesPerSecond(c.others, c.tick), c.floor) << c.others << " others at " << c.tick;
}

TEST(CapacityStatusLine, ReadsTrafficAndFrameTimesFromALogLine) {
  // The log's time stamp stands before "status:" here and is absent in the later line; both must
  // parse.
  auto status = ParseStatusLine(
      "[00:01:05.120] status: players 16/64, match Forest \"Pines\", uptime 0:01:05, traffic in 12.5 KB, out 1.5 MB, "
      "frame p50 0.41 ms, p99 1.20 ms, per player in 361 B/s, out 1.3 KB/s");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->players, 16);
  // KB and MB are read as powers of 1024, not of 1000.
  EXPECT_DOUBLE_EQ(status->inBytes, 12.5 * 1024);
  EXPECT_DOUBLE_EQ(status->outBytes, 1.5 * 1024 * 1024);
  EXPECT_DOUBLE_EQ(status->p50Ms, 0.41);
  EXPECT_DOUBLE_EQ(status->p99Ms, 1.20);
  EXPECT_EQ(ParseStatusLine("status: players 0/8, match Forest, uptime 0:00:01, traffic in 0 B, out 96 B, frame p50 "
                            "0.10 ms, p99 0.20 ms, per player in 0 B/s, out 0 B/s")->outBytes,
            96);
  EXPECT_FALSE(ParseStatusLine("morkel-server hosting Forest"));
  // The right beginning is not enough: traffic that is not a number with a unit gives no result.
  EXPECT_FALSE(ParseStatusLine("status: players 1/8, match Forest, traffic in lots"));
}

TEST(CapacityRows, RoundTripAndRefuseOtherLines) {
  // The values all differ, so two columns swapped between writing and reading would show.
  Row row{.bots = 32, .zombies = 0, .seconds = 90.5, .sendTick = 0.1, .serverP50Ms = 1.25, .serverP99Ms = 3.5,
          .serverCpu = 0.42, .botsCpu = 3.1, .botFps = 58.2, .downPerClient = 4101, .upPerClient = 350,
          .joined = 31, .joinsRefused = 1, .disconnects = 2};
  auto back = ParseRow(FormatRow(row));
  ASSERT_TRUE(back);
  // Comparing the formatted text allows for digits that formatting rounds away. The direct checks
  // that follow catch a count missing from both texts.
  EXPECT_EQ(FormatRow(*back), FormatRow(row));
  EXPECT_EQ(back->joinsRefused, 1);
  EXPECT_EQ(back->disconnects, 2);
  EXPECT_FALSE(ParseRow("morkel-bots: 8 of 8 joined"));
  // One extra tab-separated column is enough to refuse the line.
  EXPECT_FALSE(ParseRow(FormatRow(row) + "\t7"));
  EXPECT_FALSE(ParseRow(FormatRow(Row{})));  // no bots
}

TEST(CapacityReport, HasEveryColumnForEachRowAndTheGoalsAsRatios) {
  // The send tick is left at its default; the floor worked out below, 420 + 770, is the one for
  // 0.1 s.
  std::vector<Row> rows{{.bots = 8, .downPerClient = 1190, .upPerClient = 500},
                        {.bots = 64, .zombies = 200, .serverP99Ms = 20}};
  std::string report = FormatReport(rows, "capacity.svg", "Made by scripts/capacity.");
  // The bars around each name make it match a whole header cell, not a part of a longer one.
  for (const char* column : {"bots", "zombies", "frame p50 ms", "frame p99 ms", "server CPU", "down B/s", "floor B/s",
                             "down / floor", "up B/s", "joins refused", "disconnects"})
    EXPECT_NE(report.find(std::string("| ") + column + " |"), std::string::npos) << column;
  EXPECT_NE(report.find("(capacity.svg)"), std::string::npos);
  EXPECT_NE(report.find("| 8 | 0 |"), std::string::npos);
  // 7 others: 420 + 770 B/s. Down 1190 / (1.3 x 1190); up 500 / 468.
  EXPECT_NE(report.find("down / (1.3 × floor) 0.77 (met)"), std::string::npos) << report;
  EXPECT_NE(report.find("up / (1.3 × 360 B/s) 1.07 (missed)"), std::string::npos) << report;
  // 20 ms against the goal of 16 ms is 1.25; a ratio above 1 counts as missed.
  EXPECT_NE(report.find("64 bots, 200 zombies: frame p99 / 16 ms 1.25 (missed)"), std::string::npos) << report;
  std::string svg = PlotSvg(rows);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

}  // namespace
}  // namespace morkel::capacity
