// log.cpp: the engine log's sinks: stderr, an optional file, and the test capture.
#include "runtime/core/log.h"

#include <algorithm>

namespace morkel {

namespace {
const char* LevelPrefix(Log::Level level) {
  switch (level) {
    case Log::Level::Info: return "";
    case Log::Level::Warning: return "warning: ";
    case Log::Level::Error: return "error: ";
  }
  return "";
}
}  // namespace

Log::Log(std::string name) : name_(std::move(name)) {}

Log::~Log() {
  if (file_) std::fclose(file_);
}

void Log::Write(Level level, std::string_view text) {
  const char* prefix = LevelPrefix(level);
  if (echo_) {
    if (name_.empty())
      std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    else
      std::fprintf(stderr, "[%s] %s%.*s\n", name_.c_str(), prefix, static_cast<int>(text.size()), text.data());
  }
  if (file_) {
    std::fprintf(file_, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    std::fflush(file_);
  }
  if (capture_) {
    captured_.push_back({level, std::string(text)});
    while (captured_.size() > captureLimit_) captured_.pop_front();
  }
}

bool Log::OpenFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (!file) {
    Error("cannot open log file " + path);
    return false;
  }
  if (file_) std::fclose(file_);
  file_ = file;
  return true;
}

void Log::SetCapture(bool on, size_t limit) {
  capture_ = on;
  captureLimit_ = limit;
}

bool Log::Contains(std::string_view text) const { return Count(text) > 0; }

size_t Log::Count(std::string_view text) const {
  return static_cast<size_t>(std::count_if(captured_.begin(), captured_.end(),
                                           [&](const Line& line) { return line.text.find(text) != std::string::npos; }));
}

}  // namespace morkel
