// scenes_test.cpp: every shipped scene loads and runs a few frames headless without a single warning
// or error line, so broken content is caught before a player meets it.
#include "runtime/core/core.h"

#include <gtest/gtest.h>

namespace morkel::test {
namespace {

TEST(ShippedScenes, EachLoadsAndRunsWithoutAWarning) {
  std::vector<std::string> names = Runtime({.name = "list", .echoLog = false}).SceneNames();
  ASSERT_GE(names.size(), 3u);
  for (const std::string& name : names) {
    Runtime runtime({.name = name, .randomSeed = 1, .captureLog = true, .echoLog = false});
    ASSERT_TRUE(runtime.LoadSceneNow(name)) << name;
    for (int frame = 0; frame < 10; ++frame) runtime.Step(0.02);
    for (const Log::Line& line : runtime.GetLog().Captured())
      EXPECT_EQ(line.level, Log::Level::Info) << name << ": " << line.text;
  }
}

}  // namespace
}  // namespace morkel::test
