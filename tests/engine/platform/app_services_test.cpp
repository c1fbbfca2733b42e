/*
 * Checks which URLs may be opened, where data and downloads are stored, and how a URL is handed to
 * another program. One table of URLs drives both the bare policy check and the headless service,
 * which records a URL instead of launching anything. The desktop service is run against a small
 * shell script, so real child processes are started. Helpers that read /proc watch those children
 * but do not reap them, because reaping is the service's job and part of what is tested.
 */
#include "engine/platform/app_services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

struct UrlCase {
  std::string url;
  // Holds the exact words that end the log line, so rewording a reason in the policy means
  // changing this table too.
  const char* why;  // nullptr: accepted
};

const UrlCase kUrlCases[] = {
    {"http://example.com", nullptr},
    {"https://example.com/games?id=7", nullptr},
    {"HTTPS://EXAMPLE.COM", nullptr},
    {"Market://details?id=com.example.game", nullptr},
    {"market://details?id=x", nullptr},
    {"file:///etc/passwd", "with scheme 'file'"},
    {"FILE:///etc/passwd", "with scheme 'file'"},
    {"javascript:alert(1)", "with scheme 'javascript'"},
    {"ftp://x", "with scheme 'ftp'"},
    {"intent://x#Intent;end", "with scheme 'intent'"},
    {"", "that is empty"},
    {"http", "with no scheme"},
    {"example.com/path", "with no scheme"},
    {"http:", "with nothing after 'http:'"},
    {"market:", "with nothing after 'market:'"},
    {"://example.com", "with no valid scheme"},
    {"-http://example.com", "with no valid scheme"},
    {"1http://example.com", "with no valid scheme"},
    {"http://exa mple.com", "with a space or control character"},
    {" http://example.com", "with a space or control character"},
    {"http://example.com\n", "with a space or control character"},
    {"http://example.com/\r\nfile:///etc/passwd", "with a space or control character"},
    {"http://example.com/\ta", "with a space or control character"},
    {"http://example.com/\x7f", "with a space or control character"},
    {std::string("http://example.com/\0x", 21), "with a space or control character"},
    {"https://store.example.com:8443/apps?id=1", nullptr},
    {"http://[::1]/x", nullptr},
    {"https://xn--bcher-kva.example/", nullptr},
    {"http:/etc/passwd", "with no host"},
    {"http:///etc/passwd", "with no host"},
    {"market:details?id=x", "with no host"},
    {"https://?id=1", "with no host"},
    {"https://ex_ample.com/", "with no valid host"},
    {"https://.example.com/", "with no valid host"},
    {"https://example.com:80a/", "with no valid host"},
    {"https://[zz]/", "with no valid host"},
    {"https://example.com/\u202egnp.exe", "with a character outside ASCII"},  // right-to-left override
    {"https://exa\u200bmple.com/", "with a character outside ASCII"},           // zero-width space
    {"https://b\u00fccher.example/", "with a character outside ASCII"},
    {"https://example.com/\xc2\x85", "with a character outside ASCII"},        // a C1 control
    {"https://example.com/?q=" + std::string(100 * 1024, 'a'), "longer than 2048 bytes"},
    {"https://example.com/?q=" + std::string(2048 - 23, 'a'), nullptr},
};

TEST(UrlPolicy, OnlyWebAndStoreLinksWithoutSpacesOrControlCharactersOpen) {
  log::SetStderrEnabled(false);
  for (const UrlCase& c : kUrlCases) {
    // PrintToString escapes control characters, so a failing row with a newline or NUL in it stays
    // readable.
    SCOPED_TRACE(::testing::PrintToString(c.url));
    std::string why;
    EXPECT_EQ(IsOpenableUrl(c.url, &why), c.why == nullptr);
    EXPECT_TRUE(IsOpenableUrl(c.url, nullptr) == (c.why == nullptr)) << "the reason is optional";

    HeadlessAppServices app("/tmp/data");
    // Capturing starts after the direct policy calls above, so the one line expected below belongs
    // to OpenURL.
    CaptureLog capture;
    const bool opened = app.OpenURL(c.url);
    const std::vector<LogLine> lines = capture.Lines();
    // Must be an ASSERT, because the branches below read lines[0].
    ASSERT_EQ(lines.size(), 1u);
    if (c.why == nullptr) {
      EXPECT_TRUE(opened);
      EXPECT_EQ(app.OpenedUrls(), std::vector<std::string>{c.url});
      EXPECT_EQ(lines[0].level, LogLevel::Info);
      EXPECT_EQ(lines[0].text, "app: open URL " + c.url);
    } else {
      EXPECT_EQ(why, c.why);
      EXPECT_FALSE(opened);
      EXPECT_TRUE(app.OpenedUrls().empty());
      EXPECT_EQ(lines[0].level, LogLevel::Error);
      // The refusal gives the reason without the URL, so a rejected string with line breaks cannot
      // add lines to the log.
      EXPECT_EQ(lines[0].text, std::string("app: refused to open URL ") + c.why);
    }
  }
}

TEST(HeadlessAppServices, KeepsTheAppStateItIsGiven) {
  HeadlessAppServices app("/tmp/citydrive-test");
  EXPECT_EQ(app.DataFolder(), "/tmp/citydrive-test");
  EXPECT_EQ(app.GraphicsTier(), 1);
  // The tier is the optional second argument and is 1 when left out, as in the object above.
  EXPECT_EQ(HeadlessAppServices("/x", 0).GraphicsTier(), 0);
  EXPECT_FALSE(app.QuitRequested());
  // Quit just records the request here. The process goes on, and the caller has to look at
  // QuitRequested.
  app.Quit();
  EXPECT_TRUE(app.QuitRequested());
  EXPECT_FALSE(app.ScreenNeverSleeps());
  app.SetScreenNeverSleeps(true);
  EXPECT_TRUE(app.ScreenNeverSleeps());
}

// Restores the variables a test changes.
class Environment : public ::testing::Test {
 protected:
  // An entry without a value means the variable did not exist before the test, so it is removed
  // again. Setting it to an empty string would leave a different environment.
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  // Changes a variable for the length of one test, with nullptr meaning unset. Tests should make
  // their changes through this method, since TearDown restores just the names recorded here.
  void Set(const std::string& name, const char* value) {
    // The first call for a name saves the original. Later calls must not save again, or TearDown
    // would restore a value the test itself had set, such as "relative/data".
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      // The text is copied into a string before the variable changes, because the pointer from
      // getenv may not survive setenv or unsetenv.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name.c_str(), value, 1);
    } else {
      unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(Environment, TheDataFolderFollowsXdgDataHomeWhenItIsAbsolute) {
  Set("HOME", "/home/player");
  Set("XDG_DATA_HOME", "/srv/data");
  EXPECT_EQ(DefaultDataFolder(), "/srv/data/citydrive");
  // A relative path, an empty value and an unset variable lead to the same fallback under HOME.
  Set("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(DefaultDataFolder(), "/home/player/.local/share/citydrive");
  Set("XDG_DATA_HOME", "");
  EXPECT_EQ(DefaultDataFolder(), "/home/player/.local/share/citydrive");
  Set("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(DefaultDataFolder(), "/home/player/.local/share/citydrive");
}

TEST_F(Environment, DownloadsGoToTheXdgCacheFolderAndTheDataFolderKeepsTheSettings) {
  Set("HOME", "/home/player");
  Set("XDG_DATA_HOME", "/srv/data");
  Set("XDG_CACHE_HOME", "/var/cache/player");
  EXPECT_EQ(DefaultCacheFolder(), "/var/cache/player/citydrive");
  Set("XDG_CACHE_HOME", "relative/cache");
  EXPECT_EQ(DefaultCacheFolder(), "/home/player/.cache/citydrive");
  Set("XDG_CACHE_HOME", nullptr);
  EXPECT_EQ(DefaultCacheFolder(), "/home/player/.cache/citydrive");
  EXPECT_EQ(DefaultDataFolder(), "/srv/data/citydrive") << "the settings stay where they were";

  HeadlessAppServices app("/tmp/citydrive-test");
  // Until SetCacheFolder is called, the cache lies inside the data folder the object was given.
  // Setting it later leaves the data folder where it was.
  EXPECT_EQ(app.CacheFolder(), "/tmp/citydrive-test/cache") << "a data folder of its own keeps its downloads";
  app.SetCacheFolder(DefaultCacheFolder());
  EXPECT_EQ(app.CacheFolder(), "/home/player/.cache/citydrive");
  EXPECT_EQ(app.DataFolder(), "/tmp/citydrive-test");
}

TEST(ExecutableFolder, IsTheFolderOfTheRunningTest) {
  const std::filesystem::path folder = ExecutableFolder();
  EXPECT_TRUE(folder.is_absolute()) << folder;
  // Relies on the test binary being called test_engine_platform, so renaming the build target
  // breaks this check.
  EXPECT_TRUE(std::filesystem::exists(folder / "test_engine_platform")) << folder;
}

// The children of this process and whether each has finished (a zombie waiting to be reaped).
std::vector<std::pair<pid_t, bool>> Children() {
  std::vector<std::pair<pid_t, bool>> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Process folders in /proc are named by number. Other entries, such as "self", are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The stat line reads like "42 (my app) Z 7 ...". The program name may itself contain spaces
    // or parentheses, so parsing starts after the last ')', where the state Z and the parent 7
    // follow.
    const auto paren = text.rfind(')');
    // A process can vanish between the listing and the read, which leaves the text empty.
    if (paren == std::string::npos) continue;
    std::istringstream fields(text.substr(paren + 1));
    char state = 0;
    pid_t parent = 0;
    fields >> state >> parent;
    if (parent == getpid()) children.emplace_back(std::stoi(name), state == 'Z');
  }
  return children;
}

// Waits for the openers started so far to finish, without reaping them.
void WaitForChildrenToFinish() {
  // Polls up to 1000 times with 10 ms between, so it gives up after roughly ten seconds. A
  // finished child stays listed as a zombie until it is reaped, so it counts as finished here and
  // is still there for the service to collect.
  for (int i = 0; i < 1000; ++i) {
    bool running = false;
    for (const auto& [pid, finished] : Children()) running = running || !finished;
    if (!running) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // FAIL returns from this helper alone. The calling test is marked as failed but carries on.
  FAIL() << "an opener did not finish";
}

// A stand-in for the desktop's URL opener: a script that writes its arguments to <itself>.out.
class DesktopOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetStderrEnabled(false);
    std::string pattern = ::testing::TempDir() + "citydrive-opener-XXXXXX";
    // mkdtemp creates the folder and replaces the X's in place, so the string must be writable and
    // holds the real path only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string WriteOpener(const std::string& body) {
    const std::filesystem::path script = folder_ / "opener";
    // The stream is a temporary, so the script is flushed and closed by the end of this statement,
    // before it is made executable and run.
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    chmod(script.c_str(), 0755);
    return script;
  }

  std::filesystem::path folder_;
};

TEST_F(DesktopOpener, TheUrlReachesTheOpenerAsOneUntouchedArgument) {
  // Writes the argument count and then each argument on its own line. The output goes to a
  // temporary name and is renamed at the end, so the .out file appears only when complete.
  const std::string opener = WriteOpener("printf '%s\\n' \"$#\" \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"");
  // Characters a shell would act on; with no shell in between they arrive as written.
  const std::string url = "https://example.com/?q=$(touch${IFS}x)&r=`id`;echo|cat>y";
  CaptureLog capture;
  {
    // The inner scope destroys the service before the last check. Children also lists zombies, so
    // an empty list afterwards means the destructor collected the finished opener.
    DesktopAppServices app(folder_, 1, opener);
    EXPECT_TRUE(app.OpenURL(url));
    WaitForChildrenToFinish();
  }
  std::ifstream out(opener + ".out");
  std::string count;
  std::string argument;
  std::getline(out, count);
  std::getline(out, argument);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(argument, url);
  EXPECT_TRUE(capture.Contains("app: open URL " + url));
  EXPECT_TRUE(Children().empty()) << "finished openers are reaped";
}

TEST_F(DesktopOpener, AnOpenerThatFailsIsReportedWhenItIsReaped) {
  const std::string opener = WriteOpener("exit 3");
  CaptureLog capture;
  DesktopAppServices app(folder_, 1, opener);
  // Succeeds although the script exits with 3: the result says that the opener was started, and
  // its exit status is known only when it is reaped.
  EXPECT_TRUE(app.OpenURL("https://example.com"));
  WaitForChildrenToFinish();
  EXPECT_TRUE(app.OpenURL("https://example.com/again")) << "this call reaps the first";
  WaitForChildrenToFinish();
  // The second opener has failed as well, but nothing has reaped it yet, so the message is counted
  // once and not twice.
  EXPECT_EQ(capture.Count("app: '" + opener + "' failed with exit status 3"), 1);
}

TEST_F(DesktopOpener, AMissingOpenerIsAnErrorAndARefusedUrlNeverReachesIt) {
  CaptureLog capture;
  DesktopAppServices app(folder_, 1, "citydrive-test-no-such-opener");
  EXPECT_FALSE(app.OpenURL("https://example.com"));
  EXPECT_TRUE(capture.Contains("app: cannot open URL: 'citydrive-test-no-such-opener' is not installed"));
  capture.Clear();
  EXPECT_FALSE(app.OpenURL("file:///etc/passwd"));
  // A single line shows that the refusal ended the call. Had the missing opener been tried, its
  // own error would be in the log too.
  EXPECT_EQ(capture.Lines().size(), 1u);
  EXPECT_TRUE(capture.Contains("app: refused to open URL with scheme 'file'"));
}

}  // namespace
}  // namespace engine
