/*
 * Turns the program's arguments into a CommandLine, or into one error message. ParseCommandLine
 * walks the arguments once, splits off a value given with '=', and lets the matching branch read
 * and range-check what it needs through small local helpers. The first problem ends the parse.
 * Combinations that exclude each other are checked after the loop, so the order of the options
 * does not matter. An option given twice keeps its last value.
 */
#include "app/cli/command_line.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "app/cli/usage.h"

namespace app {

namespace {

// The whole text must be the number: "12x", " 5", "+5" and an empty text all give nothing, as does
// a value too large for T. For floating types "inf" and "nan" do parse, hence the isfinite checks
// in the callers.
template <class T>
std::optional<T> ParseNumber(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "1280x720": both sides from 1 to 16384.
bool ParseSize(std::string_view text, int& width, int& height) {
  // Splits at the first 'x', so "1280x720x2" leaves "720x2" for the height and is refused. The
  // outputs are written only once both sides pass.
  const auto x = text.find('x');
  if (x == text.npos) return false;
  auto w = ParseNumber<int>(text.substr(0, x));
  auto h = ParseNumber<int>(text.substr(x + 1));
  if (!w || !h || *w < 1 || *h < 1 || *w > 16384 || *h > 16384) return false;
  width = *w;
  height = *h;
  return true;
}

// "-x" or "--x": most likely the next option after a forgotten value ("--data-dir --headless").
// A negative number is not one; the option that reads it says whether it may be negative.
bool LooksLikeAnOption(std::string_view text) {
  // "-5" and "-.5" count as values and so does a lone "-", while "-h" and "--size" count as
  // options.
  if (text.size() < 2 || text[0] != '-') return false;
  const char next = text[1];
  return next == '-' || !(std::isdigit(static_cast<unsigned char>(next)) || next == '.');
}

}  // namespace

std::string VersionLine() { return std::string("citydrive ") + kVersion; }

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string_view>& args, std::string* error) {
  CommandLine cl;
  auto fail = [&](std::string message) -> std::optional<CommandLine> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  bool quiet = false, verbose = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--") {
      if (i + 1 < args.size()) return fail("citydrive takes no arguments, but got " + std::string(args[i + 1]));
      break;
    }
    std::string_view inlineValue;
    bool hasInline = false;
    // Only the first '=' splits, so "--log-file=a=b" gives the value "a=b". Short options are not
    // split, which makes "-h=1" an unknown option.
    if (auto eq = arg.find('='); arg.starts_with("--") && eq != arg.npos) {
      inlineValue = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasInline = true;
    }
    const std::string name(arg);
    // Set by flag or value when they have a more exact reason than the general "needs ..." text;
    // need prefers it.
    std::string refusal;
    auto flag = [&]() {
      if (hasInline) refusal = name + " takes no value";
      return !hasInline;
    };
    // A value given with '=' is taken as it stands; a separate one must not look like an option.
    auto value = [&]() -> std::optional<std::string_view> {
      if (hasInline) return inlineValue;
      // Leaves refusal empty, so need reports what kind of value is missing.
      if (i + 1 >= args.size()) return std::nullopt;
      const std::string_view next = args[i + 1];
      if (LooksLikeAnOption(next)) {
        refusal = name + " needs a value, but the next argument " + std::string(next) +
                  " looks like an option (write " + name + "=" + std::string(next) + " to mean it)";
        return std::nullopt;
      }
      // Steps past the value so the loop does not read it as the next argument.
      ++i;
      return next;
    };
    auto need = [&](std::string_view what) {
      return fail(refusal.empty() ? name + " needs " + std::string(what) : refusal);
    };

    if (arg == "--help" || arg == "-h") {
      if (!flag()) return fail(refusal);
      // Parsing goes on after this, so a later bad option still fails the whole line.
      cl.help = true;
    } else if (arg == "--version") {
      if (!flag()) return fail(refusal);
      cl.version = true;
    } else if (arg == "--headless") {
      if (!flag()) return fail(refusal);
      cl.headless = true;
    } else if (arg == "--automation") {
      if (!flag()) return fail(refusal);
      cl.automation = true;
    } else if (arg == "--verbose") {
      if (!flag()) return fail(refusal);
      verbose = true;
    } else if (arg == "--quiet") {
      if (!flag()) return fail(refusal);
      quiet = true;
    } else if (arg == "--seed") {
      auto v = value();
      // "-1" gets past the option check as a negative number, but an unsigned parse takes no minus
      // sign, so it is refused here.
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
      // The empty test catches "--data-dir=", where a value is present but has no text.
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
      // Port 0 is let through because SocketServer::Listen takes it as a request for a free port.
      if (!n) return need("a port number from 0 to 65535");
      cl.automationPort = *n;
    } else if (arg == "--no-pause-on-focus-loss") {
      if (!flag()) return fail(refusal);
      cl.pauseOnFocusLoss = false;
    } else if (arg == "--log-file") {
      auto v = value();
      if (!v || v->empty()) return need("a file name");
      cl.logFile = std::filesystem::path(std::string(*v));
    } else if (arg.starts_with("-")) {
      // Quotes args[i] and not arg, so the message shows the argument with its "=value" part.
      return fail("unknown option " + std::string(args[i]));
    } else {
      return fail("citydrive takes no arguments, but got " + std::string(args[i]));
    }
  }
  if (quiet && verbose) return fail("use --quiet or --verbose, not both");
  cl.verbosity = quiet ? Verbosity::Quiet : verbose ? Verbosity::Verbose : Verbosity::Normal;
  // These test whether the option was given, not its value, so "--frames 0" still conflicts with
  // --seconds.
  if (cl.seconds && cl.frames) return fail("use --seconds or --frames, not both");
  if (cl.automation && (cl.seconds || cl.frames))
    return fail("--seconds and --frames do not apply with --automation (the client steps time)");
  if (cl.automation && cl.automationPort) return fail("use --automation (stdin) or --automation-port, not both");
  if (cl.screenshot && (cl.automation || cl.automationPort))
    return fail("--screenshot draws one picture; it takes no automation channel");
  return cl;
}

}  // namespace app
