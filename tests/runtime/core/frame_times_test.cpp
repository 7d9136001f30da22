// frame_times_test.cpp: the percentiles of recent frame durations, over a window that forgets.
#include "runtime/core/frame_times.h"

#include <gtest/gtest.h>

namespace morkel {
namespace {

TEST(FrameTimesTest, PercentilesAreNearestRankOverTheWindowOnly) {
  FrameTimes times(100);
  EXPECT_EQ(times.Median(), 0);
  for (int i = 1; i <= 100; ++i) times.Add(i * 0.001);  // 1 ms .. 100 ms
  EXPECT_DOUBLE_EQ(times.Median(), 0.050);
  EXPECT_DOUBLE_EQ(times.P99(), 0.099);
  EXPECT_DOUBLE_EQ(times.Max(), 0.100);
  // A hundred fast frames push the slow ones out of the window.
  for (int i = 0; i < 100; ++i) times.Add(0.002);
  EXPECT_EQ(times.Count(), 100u);
  EXPECT_EQ(times.Total(), 200u);
  EXPECT_DOUBLE_EQ(times.P99(), 0.002);
  // One slow frame in a hundred is the 99th percentile's edge, not past it.
  times.Add(0.5);
  EXPECT_DOUBLE_EQ(times.P99(), 0.002);
  EXPECT_DOUBLE_EQ(times.Max(), 0.5);
}

}  // namespace
}  // namespace morkel
