// log.cpp: the engine log's sinks: stderr, an optional file, and the test capture.
#include "runtime/core/log.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace morkel {

namespace {
// Formats each log line once and hands it to whichever sinks are on: stderr, a file and an
// in-memory capture. Write is the path all text takes, so the sinks agree on level and order. The
// decorations (time, name, level) go to the text sinks alone; the capture stores the level and the
// bare text, which Count and Contains then search.
const char* LevelPrefix(Log::Level level) {
  switch (level) {
    case Log::Level::Info: return "";
    case Log::Level::Warning: return "warning: ";
    case Log::Level::Error: return "error: ";
  }
  return "";
}

// The time now as "yyyy-mm-ddThh:mm:ss.mmmZ " (UTC).
std::string TimePrefix() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  // strftime returns the length without its terminator, so the milliseconds overwrite that
  // terminator: 250 ms turns "12:00:00" into "12:00:00.250Z ".
  std::snprintf(text + length, sizeof text - length, ".%03dZ ", static_cast<int>(millis));
  return text;
}
}  // namespace

Log::Log(std::string name) : name_(std::move(name)) {}

Log::~Log() {
  if (file_) std::fclose(file_);
}

void Log::Write(Level level, std::string_view text) {
  const char* prefix = LevelPrefix(level);
  // Taken once, so that stderr and the file show the same time for a line, and skipped when
  // neither would print it.
  std::string time = timestamps_ && (echo_ || file_) ? TimePrefix() : std::string();
  if (echo_) {
    if (name_.empty())
      std::fprintf(stderr, "%s%s%.*s\n", time.c_str(), prefix, static_cast<int>(text.size()), text.data());
    else
      std::fprintf(stderr, "%s[%s] %s%.*s\n", time.c_str(), name_.c_str(), prefix, static_cast<int>(text.size()),
                   text.data());
  }
  if (file_) {
    std::fprintf(file_, "%s%s%.*s\n", time.c_str(), prefix, static_cast<int>(text.size()), text.data());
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
  // The old file is closed only after the new one has opened; a failed call leaves logging to the
  // old file as it was.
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
