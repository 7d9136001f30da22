// log.h: the engine log. Info, warning and error lines go to stderr (and a file when asked);
// a runtime's log can also keep its lines for tests to read.
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <string_view>

namespace morkel {

class Log {
 public:
  enum class Level { Info, Warning, Error };
  struct Line {
    Level level;
    std::string text;
  };

  // `name` prefixes every stderr and file line ("[host] ...") so that several runtimes in one
  // process can be told apart; an empty name prints no prefix.
  explicit Log(std::string name = "");
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void Info(std::string_view text) { Write(Level::Info, text); }
  void Warning(std::string_view text) { Write(Level::Warning, text); }
  void Error(std::string_view text) { Write(Level::Error, text); }
  void Write(Level level, std::string_view text);

  // Appends every later line to `path` as well; false (with an error line) when it cannot be opened.
  bool OpenFile(const std::string& path);
  void SetEcho(bool toStderr) { echo_ = toStderr; }
  // Starts every later stderr and file line with the UTC time ("2026-03-01T12:00:00.250Z "), for
  // the logs of hosts that run for days; the captured texts stay as written.
  void SetTimestamps(bool on) { timestamps_ = on; }
  const std::string& Name() const { return name_; }

  // Capture keeps the most recent lines (up to `limit`) for tests.
  void SetCapture(bool on, size_t limit = 100000);
  const std::deque<Line>& Captured() const { return captured_; }
  bool Contains(std::string_view text) const;  // a captured line containing `text`
  size_t Count(std::string_view text) const;   // captured lines containing `text`
  void ClearCapture() { captured_.clear(); }

 private:
  std::string name_;
  bool echo_ = true;
  bool timestamps_ = false;
  bool capture_ = false;
  size_t captureLimit_ = 0;
  std::deque<Line> captured_;
  std::FILE* file_ = nullptr;
};

// The log of the runtime being stepped, or the process's own log outside any runtime.
Log& CurrentLog();
inline void LogInfo(std::string_view text) { CurrentLog().Info(text); }
inline void LogWarning(std::string_view text) { CurrentLog().Warning(text); }
inline void LogError(std::string_view text) { CurrentLog().Error(text); }

}  // namespace morkel
