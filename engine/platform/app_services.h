// What the game asks of the application and the operating system: quitting, keeping the screen
// awake, the private data folder, the graphics tier, and opening store links.
//
// OpenURL is the one door to the outside world, so every implementation goes through the same
// policy (IsOpenableUrl) before its Launch sees a URL.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Longer than this is no store link but an attempt to choke the opener or hide a part of it.
inline constexpr std::size_t kMaxOpenableUrlBytes = 2048;

// Only http, https and market links (scheme case-insensitive) of the form scheme://host..., the
// host in letters, digits, '-' and '.' (or an address in brackets) with an optional port; ASCII
// only, with no spaces or control characters anywhere, and at most kMaxOpenableUrlBytes long.
// On refusal, *why (when given) reads as the end of "refused to open URL ...", e.g. "with
// scheme 'file'".
bool IsOpenableUrl(std::string_view url, std::string* why);

// $XDG_DATA_HOME/citydrive, or ~/.local/share/citydrive when that is unset or not absolute.
// Only names the folder; whoever writes there creates it.
std::filesystem::path DefaultDataFolder();
// $XDG_CACHE_HOME/citydrive, or ~/.cache/citydrive, for files that may be lost (downloads).
// Only names the folder, like DefaultDataFolder.
std::filesystem::path DefaultCacheFolder();
// The folder of the running program's executable, with links resolved; empty (with an error
// line) when the system does not say.
std::filesystem::path ExecutableFolder();

class AppServices {
 public:
  virtual ~AppServices() = default;
  AppServices(const AppServices&) = delete;
  AppServices& operator=(const AppServices&) = delete;

  // Asks the app to stop at the end of the frame; the main loop reads QuitRequested.
  virtual void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  // Kept here for the window layer, which applies it to the display.
  virtual void SetScreenNeverSleeps(bool neverSleeps) { screenNeverSleeps_ = neverSleeps; }
  bool ScreenNeverSleeps() const { return screenNeverSleeps_; }

  // The app's private data folder (settings).
  const std::filesystem::path& DataFolder() const { return dataFolder_; }
  // Where downloaded files are kept: the folder given to SetCacheFolder, else "cache" inside
  // the data folder (so a data folder of its own, as tests use, keeps its downloads too).
  std::filesystem::path CacheFolder() const;
  void SetCacheFolder(std::filesystem::path folder) { cacheFolder_ = std::move(folder); }
  // 0 is the lowest tier (the game shrinks its detail distances there); desktops default to 1.
  int GraphicsTier() const { return graphicsTier_; }

  // Refuses, with an error line in the log, what IsOpenableUrl refuses; otherwise logs
  // "app: open URL <url>" and hands the URL to Launch. True when it was handed on successfully.
  bool OpenURL(std::string_view url);

 protected:
  AppServices(std::filesystem::path dataFolder, int graphicsTier);
  // Opens a URL that has passed the policy; logs its own failures.
  virtual bool Launch(const std::string& url) = 0;

 private:
  std::filesystem::path dataFolder_;
  std::filesystem::path cacheFolder_;
  int graphicsTier_;
  bool quitRequested_ = false;
  bool screenNeverSleeps_ = false;
};

// For tests and headless runs: remembers the URLs it was asked to open and launches nothing.
class HeadlessAppServices final : public AppServices {
 public:
  explicit HeadlessAppServices(std::filesystem::path dataFolder, int graphicsTier = 1)
      : AppServices(std::move(dataFolder), graphicsTier) {}

  const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }

 private:
  bool Launch(const std::string& url) override;

  std::vector<std::string> openedUrls_;
};

// Opens links with the desktop's URL opener, started directly (no shell) and not waited for.
class DesktopAppServices final : public AppServices {
 public:
  // opener: the program given the URL as its one argument, found on PATH unless it has a slash.
  explicit DesktopAppServices(std::filesystem::path dataFolder = DefaultDataFolder(), int graphicsTier = 1,
                              std::string opener = "xdg-open");
  // Reaps the openers that have finished; one still running is left to init.
  ~DesktopAppServices() override;

 private:
  bool Launch(const std::string& url) override;
  void ReapFinished();

  std::string opener_;
  std::vector<pid_t> children_;
};

}  // namespace engine
