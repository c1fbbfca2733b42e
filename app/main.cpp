// citydrive: the game's one program. With a display it opens the game's window; headless it runs
// a fixed number of frames (or until asked to stop); with --automation it serves the JSON
// control channel on stdin/stdout instead; --screenshot draws one picture offscreen.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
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

#include "app/automation/session.h"
#include "app/automation/socket_server.h"
#include "app/runner/desktop_runner.h"
#include "app/runner/runtime.h"
#include "engine/core/log.h"
#include "engine/platform/app_services.h"

namespace {

constexpr int kExitBadOptions = 2;

constexpr const char* kUsage =
    "usage: citydrive [options]\n"
    "  --help             show this text\n"
    "  --headless         no window and no sound device\n"
    "  --seed N           seed of the game's random source (default 1)\n"
    "  --seconds S        run S seconds of frames, then stop\n"
    "  --frames N         run N frames, then stop\n"
    "  --frame-time T     seconds per frame (default 1/60)\n"
    "  --data-dir DIR     folder for settings (default $XDG_DATA_HOME/citydrive)\n"
    "  --automation       serve the JSON control channel on stdin/stdout (headless)\n"
    "  --automation-port PORT\n"
    "                     serve the JSON control channel on 127.0.0.1:PORT (0: any free port)\n"
    "  --size WxH         window size (default 1280x720); the screenshot's size\n"
    "  --screenshot FILE  draw the frame reached after --seconds or --frames (default: the\n"
    "                     first) offscreen at the fixed frame time and save it as a PNG;\n"
    "                     needs no display\n"
    "  --no-pause-on-focus-loss\n"
    "                     keep driving when the window loses the focus\n"
    "The window opens when there is a display ($DISPLAY or $WAYLAND_DISPLAY, or\n"
    "SDL_VIDEODRIVER=offscreen for a window with no screen) and --headless is\n"
    "not given; it runs at the display's pace until closed. Without --seconds or --frames a\n"
    "headless run goes on until quit, SIGINT or SIGTERM.\n";

struct CommandLine {
  bool help = false;
  bool headless = false;
  bool automation = false;
  std::uint32_t seed = 1;
  std::optional<double> seconds;
  std::optional<long long> frames;
  float frameTime = 1.f / 60;
  std::filesystem::path dataDir;
  int width = 1280, height = 720;
  std::optional<std::filesystem::path> screenshot;
  std::optional<std::uint16_t> automationPort;
  bool pauseOnFocusLoss = true;
};

struct BadOption {
  std::string message;
};

template <class T>
std::optional<T> ParseNumber(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "1280x720": both sides from 1 to 16384.
bool ParseSize(std::string_view text, int& width, int& height) {
  const auto x = text.find('x');
  if (x == text.npos) return false;
  auto w = ParseNumber<int>(text.substr(0, x));
  auto h = ParseNumber<int>(text.substr(x + 1));
  if (!w || !h || *w < 1 || *h < 1 || *w > 16384 || *h > 16384) return false;
  width = *w;
  height = *h;
  return true;
}

// Parses argv into options; a BadOption holds the message for stderr.
std::optional<CommandLine> Parse(int argc, char** argv, BadOption& bad) {
  CommandLine cl;
  auto fail = [&](std::string message) {
    bad.message = std::move(message);
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view inlineValue;
    bool hasInline = false;
    if (auto eq = arg.find('='); arg.starts_with("--") && eq != arg.npos) {
      inlineValue = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasInline = true;
    }
    auto flag = [&]() {
      if (hasInline) bad.message = std::string(arg) + " takes no value";
      return !hasInline;
    };
    auto value = [&]() -> std::optional<std::string_view> {
      if (hasInline) return inlineValue;
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    auto need = [&](std::string_view what) { return fail(std::string(arg) + " needs " + std::string(what)); };

    if (arg == "--help" || arg == "-h") {
      if (!flag()) return std::nullopt;
      cl.help = true;
    } else if (arg == "--headless") {
      if (!flag()) return std::nullopt;
      cl.headless = true;
    } else if (arg == "--automation") {
      if (!flag()) return std::nullopt;
      cl.automation = true;
    } else if (arg == "--seed") {
      auto v = value();
      auto n = v ? ParseNumber<std::uint32_t>(*v) : std::nullopt;
      if (!n) return need("a whole number from 0 to 4294967295");
      cl.seed = *n;
    } else if (arg == "--seconds") {
      auto v = value();
      auto s = v ? ParseNumber<double>(*v) : std::nullopt;
      if (!s || !std::isfinite(*s) || *s < 0) return need("a number of seconds, 0 or more");
      cl.seconds = *s;
    } else if (arg == "--frames") {
      auto v = value();
      auto n = v ? ParseNumber<long long>(*v) : std::nullopt;
      if (!n || *n < 0) return need("a whole number of frames, 0 or more");
      cl.frames = *n;
    } else if (arg == "--frame-time") {
      auto v = value();
      auto t = v ? ParseNumber<float>(*v) : std::nullopt;
      if (!t || !std::isfinite(*t) || *t <= 0 || *t > 1) return need("a number of seconds above 0 and at most 1");
      cl.frameTime = *t;
    } else if (arg == "--data-dir") {
      auto v = value();
      if (!v || v->empty()) return need("a folder");
      cl.dataDir = std::string(*v);
    } else if (arg == "--size") {
      auto v = value();
      if (!v || !ParseSize(*v, cl.width, cl.height)) return need("a size WxH, e.g. 1280x720");
    } else if (arg == "--screenshot") {
      auto v = value();
      if (!v || v->empty()) return need("a file name");
      cl.screenshot = std::filesystem::path(std::string(*v));
    } else if (arg == "--automation-port") {
      auto v = value();
      auto n = v ? ParseNumber<std::uint16_t>(*v) : std::nullopt;
      if (!n) return need("a port number from 0 to 65535");
      cl.automationPort = *n;
    } else if (arg == "--no-pause-on-focus-loss") {
      if (!flag()) return std::nullopt;
      cl.pauseOnFocusLoss = false;
    } else {
      return fail("unknown option " + std::string(argv[i]));
    }
    if (!bad.message.empty()) return std::nullopt;
  }
  if (cl.seconds && cl.frames) return fail("use --seconds or --frames, not both");
  if (cl.automation && (cl.seconds || cl.frames))
    return fail("--seconds and --frames do not apply with --automation (the client steps time)");
  if (cl.automation && cl.automationPort)
    return fail("use --automation (stdin) or --automation-port, not both");
  if (cl.screenshot && (cl.automation || cl.automationPort))
    return fail("--screenshot draws one picture; it takes no automation channel");
  return cl;
}

volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int) { stopSignal = 1; }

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

std::optional<long long> FrameBudget(const CommandLine& cl) {
  if (cl.frames) return *cl.frames;
  if (cl.seconds) return std::llround(*cl.seconds / cl.frameTime);
  return std::nullopt;
}

// A socket for the automation channel in a headless run (the window serves its own).
struct HeadlessServer {
  std::unique_ptr<app::SocketServer> server;
  std::unique_ptr<app::AutomationSession> session;
};

void RunHeadless(app::Runtime& runtime, const CommandLine& cl, HeadlessServer* served) {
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

// Reads lines from a file descriptor. It waits in short polls rather than one blocking read, so
// a stop signal that lands just before a read is still seen within a fraction of a second.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  bool Next(std::string& line) {
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      }
      if (eof_ || stopSignal) break;
      pollfd ready{fd_, POLLIN, 0};
      int polled = poll(&ready, 1, 250);
      if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
      char chunk[4096];
      ssize_t got = read(fd_, chunk, sizeof chunk);
      if (got > 0) {
        buffer_.append(chunk, std::size_t(got));
      } else if (got == 0 || errno != EINTR) {
        eof_ = true;
      }
    }
    // A last line without a newline still counts as a request.
    if (eof_ && !buffer_.empty() && !stopSignal) {
      line = std::move(buffer_);
      buffer_.clear();
      return true;
    }
    return false;
  }

 private:
  int fd_;
  std::string buffer_;
  bool eof_ = false;
};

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

  app::AutomationSession session(runtime);
  LineReader reader(STDIN_FILENO);
  std::string line;
  while (!session.Finished() && !stopSignal && reader.Next(line)) {
    std::string answer = session.HandleLine(line);
    answer.push_back('\n');
    if (!WriteAll(channel, answer)) break;
  }
  if (channel != STDOUT_FILENO) close(channel);
}

}  // namespace

int main(int argc, char** argv) {
  BadOption bad;
  std::optional<CommandLine> cl = Parse(argc, argv, bad);
  if (!cl) {
    std::fprintf(stderr, "citydrive: %s\n(citydrive --help lists the options)\n", bad.message.c_str());
    return kExitBadOptions;
  }
  if (cl->help) {
    std::fputs(kUsage, stdout);
    return 0;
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
  options.dataDir = cl->dataDir.empty() ? engine::DefaultDataFolder() : cl->dataDir;
  options.headless = !window;
  app::Runtime runtime(std::move(options));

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
    desktop.stopRequested = [] { return stopSignal != 0; };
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
    served.session = std::make_unique<app::AutomationSession>(runtime);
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
