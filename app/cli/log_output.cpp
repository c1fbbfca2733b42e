/*
 * Writes the engine's log lines to stderr or to a file, replacing the engine's own stderr output
 * for as long as the object lives: Open picks the target, the constructor registers the object as
 * a sink and the destructor undoes both steps.
 */
#include "app/cli/log_output.h"

#include <cerrno>
#include <cstring>

namespace app {

std::unique_ptr<LogOutput> LogOutput::Open(const std::optional<std::filesystem::path>& file, Verbosity verbosity,
                                           std::string* error) {
  std::FILE* out = stderr;
  if (file) {
    // Mode "w" empties a file that already exists.
    out = std::fopen(file->c_str(), "w");
    if (!out) {
      if (error) *error = "cannot write the log file " + file->string() + ": " + std::strerror(errno);
      return nullptr;
    }
  }
  return std::unique_ptr<LogOutput>(new LogOutput(out, file.has_value(), verbosity));
}

LogOutput::LogOutput(std::FILE* out, bool ownsFile, Verbosity verbosity)
    : out_(out), ownsFile_(ownsFile), verbosity_(verbosity) {
  engine::log::SetStderrEnabled(false);
  engine::log::AddSink(this);
}

LogOutput::~LogOutput() {
  // Unregistered before the file is closed, so no later line is sent to a closed file.
  engine::log::RemoveSink(this);
  engine::log::SetStderrEnabled(true);
  if (ownsFile_) std::fclose(out_);
}

void LogOutput::Write(const engine::LogLine& line) {
  const bool error = line.level == engine::LogLevel::Error;
  if (!error && verbosity_ == Verbosity::Quiet) return;
  // The length is passed because the text need not end in a null character.
  std::fprintf(out_, "%s %.*s\n", error ? "[error]" : "[info] ", static_cast<int>(line.text.size()), line.text.data());
  std::fflush(out_);
}

}  // namespace app
