#include "engine/platform/app_services.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "engine/core/log.h"

extern char** environ;

namespace engine {
namespace {

bool Refuse(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

bool IsSpaceOrControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7f;
}

// The generic URL scheme grammar: a letter, then letters, digits, '+', '-' or '.'.
bool IsSchemeSyntax(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front()))) return false;
  return std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

std::string Lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
    return found->pw_dir;
  }
  return {};
}

// A host of letters, digits, '-' and '.' (an international name arrives in its ASCII form), or
// an address in brackets; then an optional port.
bool IsHostSyntax(std::string_view authority) {
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority, port;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    host = authority.substr(1, close - 1);
    if (!std::all_of(host.begin(), host.end(), [](char c) {
          return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        }))
      return false;
    port = authority.substr(close + 1);
  } else {
    const std::size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    port = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
    if (host.empty() || host.front() == '.' || host.front() == '-') return false;
    if (!std::all_of(host.begin(), host.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
        }))
      return false;
  }
  if (port.empty()) return true;
  if (port.front() != ':' || port.size() > 6) return false;
  return std::all_of(port.begin() + 1, port.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

bool IsOpenableUrl(std::string_view url, std::string* why) {
  if (url.empty()) return Refuse(why, "that is empty");
  // Checked before anything else so no refusal text ever carries a piece of such a URL.
  if (url.size() > kMaxOpenableUrlBytes) {
    return Refuse(why, "longer than " + std::to_string(kMaxOpenableUrlBytes) + " bytes");
  }
  if (std::any_of(url.begin(), url.end(), IsSpaceOrControl)) {
    return Refuse(why, "with a space or control character");
  }
  // A well-formed link is ASCII (anything else is percent-encoded), which also keeps out the
  // invisible format characters that make a link read as something else (bidirectional
  // overrides, zero-width joiners) and look-alike letters in a host.
  if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return Refuse(why, "with a character outside ASCII");
  }
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return Refuse(why, "with no scheme");
  const std::string_view scheme = url.substr(0, colon);
  if (!IsSchemeSyntax(scheme)) return Refuse(why, "with no valid scheme");
  const std::string lower = Lowercase(scheme);
  if (lower != "http" && lower != "https" && lower != "market") return Refuse(why, "with scheme '" + lower + "'");
  if (colon + 1 == url.size()) return Refuse(why, "with nothing after '" + lower + ":'");
  // "http:/etc/passwd" and "market:details" name no host: an opener may take them for a path.
  std::string_view rest = url.substr(colon + 1);
  if (!rest.starts_with("//")) return Refuse(why, "with no host");
  rest.remove_prefix(2);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty()) return Refuse(why, "with no host");
  if (!IsHostSyntax(authority)) return Refuse(why, "with no valid host");
  return true;
}

namespace {

// The base-directory convention: $variable when it is absolute (relative values are ignored),
// else the fallback under the home folder.
std::filesystem::path XdgFolder(const char* variable, const std::filesystem::path& fallback, const char* what) {
  if (const char* value = std::getenv(variable); value && *value) {
    const std::filesystem::path base(value);
    if (base.is_absolute()) return base / "citydrive";
  }
  const std::filesystem::path home = HomeFolder();
  if (home.empty()) {
    log::Error(std::string("app: no home folder; using ./citydrive for ") + what);
    return "citydrive";
  }
  return home / fallback / "citydrive";
}

}  // namespace

std::filesystem::path DefaultDataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share", "data"); }

std::filesystem::path DefaultCacheFolder() { return XdgFolder("XDG_CACHE_HOME", ".cache", "the cache"); }

std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    log::Error("app: cannot tell where the program is (/proc/self/exe: " + ec.message() + ")");
    return {};
  }
  return self.parent_path();
}

std::filesystem::path AppServices::CacheFolder() const {
  if (!cacheFolder_.empty() || dataFolder_.empty()) return cacheFolder_;
  return dataFolder_ / "cache";
}

AppServices::AppServices(std::filesystem::path dataFolder, int graphicsTier)
    : dataFolder_(std::move(dataFolder)), graphicsTier_(graphicsTier) {}

bool AppServices::OpenURL(std::string_view url) {
  std::string why;
  if (!IsOpenableUrl(url, &why)) {
    log::Error("app: refused to open URL " + why);
    return false;
  }
  const std::string accepted(url);
  log::Info("app: open URL " + accepted);
  return Launch(accepted);
}

bool HeadlessAppServices::Launch(const std::string& url) {
  openedUrls_.push_back(url);
  return true;
}

DesktopAppServices::DesktopAppServices(std::filesystem::path dataFolder, int graphicsTier, std::string opener)
    : AppServices(std::move(dataFolder), graphicsTier), opener_(std::move(opener)) {}

DesktopAppServices::~DesktopAppServices() { ReapFinished(); }

bool DesktopAppServices::Launch(const std::string& url) {
  ReapFinished();

  // The opener and the browser it starts must not read the game's input or write into its
  // output (the automation channel may be on them); their complaints still reach stderr.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

  // The URL is one argv entry handed straight to the program: no shell ever parses it.
  std::string program = opener_;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, opener_.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);

  if (error == ENOENT) {
    log::Error("app: cannot open URL: '" + opener_ + "' is not installed");
    return false;
  }
  if (error != 0) {
    log::Error("app: cannot open URL: starting '" + opener_ + "' failed: " + std::system_category().message(error));
    return false;
  }
  children_.push_back(pid);
  return true;
}

// Not waiting at launch keeps the frame smooth; collecting finished openers here keeps them from
// lingering as zombies. ECHILD means someone else reaped it (SIGCHLD ignored, say): drop it too.
void DesktopAppServices::ReapFinished() {
  std::erase_if(children_, [this](pid_t pid) {
    int status = 0;
    const pid_t result = waitpid(pid, &status, WNOHANG);
    if (result == 0) return false;
    if (result < 0) return errno != EINTR;
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      log::Error("app: '" + opener_ + "' failed with exit status " + std::to_string(WEXITSTATUS(status)));
    }
    return true;
  });
}

}  // namespace engine
