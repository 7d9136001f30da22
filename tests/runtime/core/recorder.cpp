// recorder.cpp: the journal shared by the lifecycle test components.
#include "tests/runtime/core/recorder.h"

namespace morkel::test {

std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

std::vector<std::string> JournalWith(const std::string& needle) {
  std::vector<std::string> lines;
  for (const auto& line : Journal())
    if (line.find(needle) != std::string::npos) lines.push_back(line);
  return lines;
}

MORKEL_REGISTER_COMPONENT(Recorder);
MORKEL_REGISTER_COMPONENT(EarlyRecorder);

}  // namespace morkel::test
