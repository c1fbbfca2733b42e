// The engine log: information and error lines, written to every registered sink.
// Game code writes its exact lines here; tests capture them with CaptureLog.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  // May be called from any thread (the settings writer logs its failures).
  virtual void Write(const LogLine& line) = 0;
};

namespace log {
void Info(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);

void AddSink(LogSink* sink);
void RemoveSink(LogSink* sink);
// The default sink prints to stderr; it is on unless turned off (tests keep stderr quiet).
void SetStderrEnabled(bool enabled);
}  // namespace log

// Collects every line written while it exists. Thread-safe.
class CaptureLog : public LogSink {
 public:
  CaptureLog();
  ~CaptureLog() override;
  CaptureLog(const CaptureLog&) = delete;
  CaptureLog& operator=(const CaptureLog&) = delete;

  void Write(const LogLine& line) override;

  std::vector<LogLine> Lines() const;
  // Returns the lines collected so far and forgets them.
  std::vector<LogLine> Take();
  // How many lines equal text exactly.
  int Count(std::string_view text) const;
  bool Contains(std::string_view text) const { return Count(text) > 0; }
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
};

}  // namespace engine
