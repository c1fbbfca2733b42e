/*
 * Fans each log line out to stderr and to the registered sinks, in the order they were added. One
 * process-wide state holds the sink list and the stderr switch, and its mutex guards both.
 * CaptureLog is a sink that registers itself for its lifetime and keeps its lines under a mutex of
 * its own.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<LogSink*> sinks;
  bool stderrEnabled = true;
};

LogState& State() {
  // Built on first call, so logging from another file's static initialiser works.
  static LogState state;
  return state;
}

}  // namespace

namespace log {

void Write(LogLevel level, std::string_view text) {
  LogState& state = State();
  LogLine line{level, std::string(text)};
  // Held across the whole delivery, so sinks see lines in one order and RemoveSink waits for a
  // running Write.
  std::lock_guard lock(state.mutex);
  if (state.stderrEnabled) {
    // The precision bounds the read, since a string_view need not end in a null.
    std::fprintf(stderr, "%s %.*s\n", level == LogLevel::Error ? "[error]" : "[info] ",
                 static_cast<int>(text.size()), text.data());
  }
  for (LogSink* sink : state.sinks) sink->Write(line);
}

void Info(std::string_view text) { Write(LogLevel::Info, text); }
void Error(std::string_view text) { Write(LogLevel::Error, text); }

void AddSink(LogSink* sink) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.sinks.push_back(sink);
}

void RemoveSink(LogSink* sink) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  // Drops every entry for this sink, even if added twice; an unknown one changes nothing.
  std::erase(state.sinks, sink);
}

void SetStderrEnabled(bool enabled) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.stderrEnabled = enabled;
}

}  // namespace log

// Sinks are called with the log's mutex held, so a sink must not log itself.
CaptureLog::CaptureLog() { log::AddSink(this); }
CaptureLog::~CaptureLog() { log::RemoveSink(this); }

void CaptureLog::Write(const LogLine& line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(line);
}

std::vector<LogLine> CaptureLog::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<LogLine> CaptureLog::Take() {
  std::lock_guard lock(mutex_);
  // Copying and emptying under one lock means no line is lost between them.
  return std::exchange(lines_, {});
}

int CaptureLog::Count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(
      std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; }));
}

void CaptureLog::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace engine
