// Where the program's log lines go: stderr, or the file of --log-file; errors only with --quiet.
// While it exists it stands in for the engine's own stderr printing.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/cli/command_line.h"
#include "engine/core/log.h"

namespace app {

class LogOutput final : public engine::LogSink {
 public:
  // The file is made afresh; nothing (and *error set) when it cannot be written.
  static std::unique_ptr<LogOutput> Open(const std::optional<std::filesystem::path>& file, Verbosity verbosity,
                                         std::string* error);
  // Gives stderr back to the engine's printing.
  ~LogOutput() override;
  LogOutput(const LogOutput&) = delete;
  LogOutput& operator=(const LogOutput&) = delete;

  // Called with the log's lock held: writes and flushes, so the file is whole after a crash.
  void Write(const engine::LogLine& line) override;

 private:
  LogOutput(std::FILE* out, bool ownsFile, Verbosity verbosity);

  std::FILE* out_;
  bool ownsFile_;
  Verbosity verbosity_;
};

}  // namespace app
