// The citydrive command line: what each option asks for, parsed without side effects so tests can
// read it case by case. main.cpp acts on the result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class Verbosity { Quiet, Normal, Verbose };

struct CommandLine {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool automation = false;
  std::uint32_t seed = 1;
  std::optional<double> seconds;
  std::optional<long long> frames;
  float frameTime = 1.f / 60;
  std::filesystem::path dataDir;  // empty: the platform's default
  int width = 1280, height = 720;
  std::optional<std::filesystem::path> screenshot;
  std::optional<std::uint16_t> automationPort;
  bool pauseOnFocusLoss = true;
  std::optional<std::filesystem::path> logFile;
  Verbosity verbosity = Verbosity::Normal;
};

// The program's exit status for options it cannot run with.
inline constexpr int kExitBadOptions = 2;

// args: the arguments after the program's name. On failure returns nothing and sets *error to
// one line for stderr (without the "citydrive: " in front).
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string_view>& args, std::string* error);

// "citydrive 1.2.3".
std::string VersionLine();

}  // namespace app
