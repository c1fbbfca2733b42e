// Runs a program as a child process for the desktop tests: its environment changed as asked,
// stdout and stderr captured, and killed if it outlives a limit.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace app::testing {

struct ChildOutcome {
  int exitCode = -1;  // -1: killed at the limit, or did not exit normally
  std::string out, err;
};

struct ChildSpec {
  std::filesystem::path program;
  std::vector<std::string> args;
  // Variables to set (value) or remove (nullopt) in the child's environment.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::filesystem::path captureDir;  // where stdout and stderr are kept while it runs
  std::chrono::seconds limit{90};
};

// The test runs from <build>/tests; citydrive is built at <build>/app/citydrive.
inline std::filesystem::path CitydrivePath() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path().parent_path() / "app" / "citydrive";
}

inline std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline ChildOutcome RunChild(const ChildSpec& run) {
  const auto outFile = run.captureDir / "child.out";
  const auto errFile = run.captureDir / "child.err";
  const pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [name, value] : run.env) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    if (!freopen(outFile.c_str(), "w", stdout) || !freopen(errFile.c_str(), "w", stderr)) _exit(126);
    std::vector<std::string> owned = run.args;
    std::string program = run.program.string();
    std::vector<char*> argv{program.data()};
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  ChildOutcome outcome;
  if (pid < 0) return outcome;
  const auto deadline = std::chrono::steady_clock::now() + run.limit;
  int status = 0;
  bool exited = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!exited) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (WIFEXITED(status)) {
    outcome.exitCode = WEXITSTATUS(status);
  }
  outcome.out = ReadWhole(outFile);
  outcome.err = ReadWhole(errFile);
  return outcome;
}

}  // namespace app::testing
