// citydrive: the game's one program. With a display it opens the game's window; headless it runs
// a fixed number of frames (or until asked to stop); with --automation it serves the JSON
// control channel on stdin/stdout instead; --screenshot draws one picture offscreen.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/automation/line_reader.h"
#include "app/automation/session.h"
#include "app/automation/socket_server.h"
#include "app/cli/command_line.h"
#include "app/cli/log_output.h"
#include "app/cli/usage.h"
#include "app/runner/desktop_runner.h"
#include "app/runner/runtime.h"
#include "content/game_config.h"
#include "engine/core/log.h"
#include "engine/platform/app_services.h"

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int) { stopSignal = 1; }
bool StopRequested() { return stopSignal != 0; }

// Without SA_RESTART, so a blocking read of the channel returns and the loop sees the request.
void InstallStopHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A client that goes away must not kill the program before the settings are flushed; the
  // failed write ends the session instead.
  signal(SIGPIPE, SIG_IGN);
}

// A display, or SDL's offscreen driver asked for by name (a window drawn with no screen, for
// screenshots and tests driven through the automation socket).
bool HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return (display && *display) || (wayland && *wayland) ||
         (driver && std::string_view(driver) == "offscreen");
}

std::optional<long long> FrameBudget(const app::CommandLine& cl) {
  if (cl.frames) return *cl.frames;
  if (cl.seconds) return std::llround(*cl.seconds / cl.frameTime);
  return std::nullopt;
}

// A socket for the automation channel in a headless run (the window serves its own).
struct HeadlessServer {
  std::unique_ptr<app::SocketServer> server;
  std::unique_ptr<app::AutomationSession> session;
};

void RunHeadless(app::Runtime& runtime, const app::CommandLine& cl, HeadlessServer* served) {
  std::optional<long long> budget = FrameBudget(cl);
  using Clock = std::chrono::steady_clock;
  const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(cl.frameTime));
  auto next = Clock::now();
  for (long long n = 0; (!budget || n < *budget) && !stopSignal && !runtime.QuitRequested(); ++n) {
    if (served) {
      served->server->Poll(*served->session);
      if (served->session->Finished()) break;
    }
    runtime.Frame();
    if (budget) continue;  // a counted run goes as fast as it can
    next += frame;
    auto now = Clock::now();
    if (next > now)
      std::this_thread::sleep_until(next);
    else if (now - next > 10 * frame)
      next = now;  // far behind (a stall): start afresh instead of racing to catch up
  }
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t put = write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text.remove_prefix(std::size_t(put));
  }
  return true;
}

void RunAutomation(app::Runtime& runtime) {
  // The answers get stdout to themselves: anything else printed to it by mistake goes to stderr,
  // so a client never has to skip lines that are not answers.
  int channel = dup(STDOUT_FILENO);
  if (channel < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) channel = STDOUT_FILENO;

  app::AutomationSession session(runtime, StopRequested);
  app::LineReader reader(STDIN_FILENO, app::AutomationSession::kMaxLineBytes, StopRequested);
  std::string line;
  for (app::LineReader::Got got; !session.Finished() && !stopSignal &&
                                 (got = reader.Next(line)) != app::LineReader::Got::End;) {
    std::string answer = got == app::LineReader::Got::Line ? session.HandleLine(line)
                                                            : app::AutomationSession::LineTooLong();
    answer.push_back('\n');
    if (!WriteAll(channel, answer)) break;
  }
  if (channel != STDOUT_FILENO) close(channel);
}

// Says where the game reads and writes (--verbose), and says it loudly when the game's data is
// not where it is looked for: the game would run on built-in defaults only.
void ReportFolders(const app::Runtime& runtime, app::Verbosity verbosity) {
  const std::filesystem::path data = content::DataFolder();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(data / "game.json", ec)) {
    engine::log::Error("data: no game.json in " + data.string() + "; set " + content::kDataFolderVariable +
                       " to the folder that holds the game's data");
  }
  if (verbosity != app::Verbosity::Verbose) return;
  engine::log::Info(app::VersionLine());
  engine::log::Info("data: game data from " + data.string());
  engine::log::Info("data: settings in " + runtime.DataDir().string());
  engine::log::Info("data: downloaded banners in " + runtime.CacheDir().string());
}

}  // namespace

int main(int argc, char** argv) {
  std::string bad;
  const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
  std::optional<app::CommandLine> cl = app::ParseCommandLine(args, &bad);
  if (!cl) {
    std::fprintf(stderr, "citydrive: %s\n(citydrive --help lists the options)\n", bad.c_str());
    return app::kExitBadOptions;
  }
  if (cl->help) {
    std::fputs(app::kUsage, stdout);
    return 0;
  }
  if (cl->version) {
    std::puts(app::VersionLine().c_str());
    return 0;
  }
  std::unique_ptr<app::LogOutput> logOutput = app::LogOutput::Open(cl->logFile, cl->verbosity, &bad);
  if (!logOutput) {
    std::fprintf(stderr, "citydrive: %s\n", bad.c_str());
    return 1;
  }
  // The stdin channel belongs to a headless run; the window serves automation on a socket.
  bool window = !cl->headless && !cl->automation && !cl->screenshot;
  if (window && !HasDisplay()) {
    std::fputs("citydrive: no display found; running headless.\n", stderr);
    window = false;
  }
  // A screenshot needs a GL context, not a display: SDL's offscreen driver gives one.
  if (cl->screenshot && !HasDisplay()) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // Before SDL starts, so SDL leaves these handlers in place.
  InstallStopHandlers();

  app::RuntimeOptions options;
  options.seed = cl->seed;
  options.ads.seed = cl->seed;
  options.frameTime = cl->frameTime;
  options.dataDir = cl->dataDir;
  options.headless = !window;
  app::Runtime runtime(std::move(options));
  ReportFolders(runtime, cl->verbosity);

  if (cl->screenshot) {
    app::ScreenshotOptions shot;
    shot.file = *cl->screenshot;
    shot.width = cl->width;
    shot.height = cl->height;
    shot.frames = FrameBudget(*cl).value_or(1);
    return app::RenderScreenshot(runtime, shot);
  }

  if (window) {
    app::DesktopOptions desktop;
    desktop.width = cl->width;
    desktop.height = cl->height;
    desktop.pauseOnFocusLoss = cl->pauseOnFocusLoss;
    desktop.automationPort = cl->automationPort;
    desktop.frames = cl->frames;
    desktop.seconds = cl->seconds;
    desktop.stopRequested = StopRequested;
    std::string error;
    if (std::unique_ptr<app::DesktopRunner> runner = app::DesktopRunner::Open(runtime, desktop, &error)) {
      const int status = runner->Run();
      runner.reset();
      runtime.Shutdown();
      return status;
    }
    if (cl->automationPort) {
      std::fprintf(stderr, "citydrive: %s\n", error.c_str());
      runtime.Shutdown();
      return 1;
    }
    std::fprintf(stderr, "citydrive: cannot open the window (%s); running headless.\n", error.c_str());
  }

  HeadlessServer served;
  if (cl->automationPort) {
    std::string error;
    served.server = app::SocketServer::Listen(*cl->automationPort, &error);
    if (!served.server) {
      std::fprintf(stderr, "citydrive: cannot serve automation on port %u: %s\n",
                   unsigned(*cl->automationPort), error.c_str());
      runtime.Shutdown();
      return 1;
    }
    served.session = std::make_unique<app::AutomationSession>(runtime, StopRequested);
    engine::log::Info("automation: serving on 127.0.0.1:" + std::to_string(served.server->Port()));
  }
  if (cl->automation)
    RunAutomation(runtime);
  else
    RunHeadless(runtime, *cl, served.server ? &served : nullptr);
  served = {};
  runtime.Shutdown();
  return 0;
}
