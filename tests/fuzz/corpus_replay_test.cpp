// corpus_replay_test.cpp: every fuzz target runs over its seed corpus, so a parser that regresses on
// one of the seeds fails the suite (the sanitizers turn a bad read into a failure), without a fuzzer.
#include "tests/fuzz/fuzz_targets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace morkel::fuzz {
namespace {

TEST(FuzzCorpus, EveryTargetsSeedsReplayClean) {
  for (const FuzzTarget& target : kFuzzTargets) {
    SCOPED_TRACE(target.name);
    std::filesystem::path folder = std::filesystem::path(MORKEL_FUZZ_CORPUS) / target.name;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << "every target has a seed corpus in the tree";
    bool any = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::ifstream file(entry.path(), std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      EXPECT_EQ(target.run(bytes.data(), bytes.size()), 0) << entry.path();
      any = true;
    }
    EXPECT_TRUE(any) << "an empty seed corpus";
  }
}

}  // namespace
}  // namespace morkel::fuzz
