// traffic_log_test.cpp: the traffic log a dedicated host writes once a second, and the on-screen
// tracer's line.
#include "game/network/network_tracer.h"
#include "game/network/network_tracer_log.h"
#include "tests/game/game_machines.h"

#include <filesystem>
#include <fstream>
#include <cctype>
#include <cstdio>

namespace morkel::test {
namespace {

namespace fs = std::filesystem;

// "NetworkBPS_yyyy.MM.dd.hh.mm.log", the hour on the 12-hour clock.
bool IsLogName(const std::string& name) {
  // Here 'd' means "any digit" and every other character must match itself. This works because the
  // fixed parts, "NetworkBPS_" and ".log", contain no 'd' of their own.
  const std::string form = "NetworkBPS_dddd.dd.dd.dd.dd.log";
  if (name.size() != form.size()) return false;
  for (size_t i = 0; i < form.size(); ++i)
    if (form[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(name[i])) : form[i] != name[i]) return false;
  // The prefix fills offsets 0 to 10 and the date 11 to 20, so the hour starts at 22 and the
  // minute at 25. Both are known to be digits by now, so stoi cannot throw.
  const int hour = std::stoi(name.substr(22, 2)), minute = std::stoi(name.substr(25, 2));
  return hour >= 1 && hour <= 12 && minute < 60;
}

struct Line {
  unsigned long long seconds = 0, full = 0, fullMin = 0, fullMax = 0, user = 0, userMin = 0, userMax = 0;
};

// A line "<8 digits>: Full: N (N/N) ... User: N (N/N)", read back exactly.
bool ReadLine(const std::string& text, Line& line) {
  if (text.size() < 9 || text[8] != ':') return false;
  for (size_t i = 0; i < 8; ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  // sscanf alone is too lenient: it skips extra blanks, accepts unpadded numbers, and still
  // returns 7 when text follows the last number.
  if (std::sscanf(text.c_str(), "%llu: Full: %llu (%llu/%llu) ... User: %llu (%llu/%llu)", &line.seconds, &line.full,
                  &line.fullMin, &line.fullMax, &line.user, &line.userMin, &line.userMax) != 7)
    return false;
  // Seven numbers of at most 20 digits plus the fixed text stay well below 256 characters, so the
  // line is not cut short.
  char back[256];
  std::snprintf(back, sizeof back, "%08llu: Full: %llu (%llu/%llu) ... User: %llu (%llu/%llu)", line.seconds, line.full,
                line.fullMin, line.fullMax, line.user, line.userMin, line.userMax);
  // Printing the parsed numbers again and comparing catches what sscanf let through. For example
  // "(0/9)x" yields seven values, but the reprinted line ends at the bracket and differs.
  return text == back;
}

class TrafficLogTest : public GameMachines {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders, which matters because one test counts the files in its folder.
    folder_ = fs::temp_directory_path() / ("morkel-traffic-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The base class tears down first, and the folder is deleted only after that.
    GameMachines::TearDown();
    fs::remove_all(folder_);
  }
  // A dedicated host of the Forest with a traffic log into `folder`, and one player.
  Runtime& DedicatedHost(const fs::path& folder) {
    Runtime& host = Machine("host");
    InstallTrafficLog(host, folder.string());
    // Dedicated has to be set, and the log installed, before StartGame, so that the game already
    // starts as a dedicated host with its log in place.
    NetworkOf(host).Dedicated = true;
    On(host, [&] { GameOf(host).StartGame("Forest", MorkelGameType::HostLan); });
    Step(2);
    Runtime& client = Machine("client");
    ConnectTo(client, host);
    return host;
  }
  fs::path folder_;
};

TEST_F(TrafficLogTest, ADedicatedHostWritesOneLineASecondWithRunningLowsAndHighs) {
  DedicatedHost(folder_);
  StepSeconds(3.1);
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder_)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(IsLogName(files[0].filename().string())) << files[0];
  std::ifstream file(files[0]);
  std::vector<std::string> texts;
  for (std::string line; std::getline(file, line);) texts.push_back(line);
  ASSERT_GE(texts.size(), 3u);
  // In 3.1 seconds three lines are due. A fourth is tolerated, so the test does not depend on
  // where in the run the first line falls.
  ASSERT_LE(texts.size(), 4u);
  uint64_t previousFull = 0, previousMax = 0;
  for (const std::string& text : texts) {
    Line line;
    ASSERT_TRUE(ReadLine(text, line)) << text;
    const uint64_t full = line.full, low = line.fullMin, high = line.fullMax;
    // Full is a running total, so it must grow with each line. Starting previousFull at 0 makes
    // the first line prove traffic as well.
    EXPECT_GT(full, previousFull) << "traffic flows: " << text;
    // A running minimum that started from 0 would stay 0 for good, and this check would catch it.
    EXPECT_GT(low, 0u) << "the lowest count of a flowing second is never 0: " << text;
    EXPECT_LE(low, high);
    // A running maximum may stay level from one second to the next but must not drop, hence GE
    // where the total needs GT.
    EXPECT_GE(high, previousMax);
    EXPECT_GE(line.full, line.user) << "full bytes include the user bytes";
    EXPECT_GT(line.userMin, 0u) << text;
    previousFull = full;
    previousMax = high;
  }
}

TEST_F(TrafficLogTest, AFolderThatCannotBeWrittenIsReportedOnceAndTheGameGoesOn) {
  // SetUp creates only folder_ itself, so the "missing" folder below it does not exist.
  Runtime& host = DedicatedHost(folder_ / "missing");
  StepSeconds(3.1);
  size_t reports = 0;
  // The bool from the comparison adds 1 per matching line. Three seconds give the log several
  // chances to complain, so a count of 1 shows that it does not repeat itself.
  for (const Log::Line& line : host.GetLog().Captured()) reports += line.text.find("traffic log: cannot") != std::string::npos;
  EXPECT_EQ(reports, 1u);
  EXPECT_TRUE(Net(host).ServerActive());
}

TEST(NetworkTracerText, GivesTotalsAndPerSecondCountsInPlainDecimal) {
  // 5000000000 is above 4294967295, so a total squeezed through 32 bits would come out as a
  // different number.
  EXPECT_EQ(NetworkTracer::DetailText(5000000000ull, 12, 300, 0),
            "Server Total byte (5000000000):12byte/sec | User total byte (300):0byte/sec");
  // 61.6 seconds must become 62, rounded and not cut to 61, and is then padded with zeros to eight
  // digits.
  EXPECT_EQ(NetworkTracerLog::LineText(61.6, 5000000000ull, 1, 2, 7, 0, 9),
            "00000062: Full: 5000000000 (1/2) ... User: 7 (0/9)");
}

}  // namespace
}  // namespace morkel::test
