// The runtime's wiring as a run of the program sees it: where settings live and that they
// survive the end of a run, including writes made while the scene is torn down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/runner/runtime.h"
#include "engine/core/log.h"
#include "engine/platform/app_services.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"
#include "test_scene.h"

namespace app::testing {

namespace {

// Writes a setting from its teardown, the way the game saves progress when it closes.
class SavesOnDestroy : public engine::Component {
  ENGINE_COMPONENT(SavesOnDestroy)
  void OnDestroy() override { GetServices().settings->SetInt("saved_on_exit", 1); }
};
ENGINE_REGISTER(SavesOnDestroy, c) {}

RuntimeOptions OptionsIn(const std::filesystem::path& dir) {
  RuntimeOptions options;
  options.dataDir = dir;
  options.assemble = [](engine::Scene& scene) {
    AssembleTestScene(scene);
    scene.CreateObject("Saver").AddComponent<SavesOnDestroy>();
  };
  return options;
}

class RuntimeTest : public ::testing::Test {
 protected:
  RuntimeTest() { engine::log::SetStderrEnabled(false); }
  ~RuntimeTest() override { engine::log::SetStderrEnabled(true); }
  TempDir dir;
};

}  // namespace

TEST_F(RuntimeTest, SettingsOfOneRunAreThereInTheNextInAFolderItMade) {
  const auto data = dir.Path() / "not" / "made" / "yet";
  {
    Runtime first(OptionsIn(data));
    first.Frame();
    first.Settings().SetInt("coins", 12);
    EXPECT_EQ(first.App().DataFolder(), data);
  }
  EXPECT_TRUE(std::filesystem::exists(data / "settings.db"));
  Runtime second(OptionsIn(data));
  EXPECT_TRUE(second.Settings().IsPersistent());
  EXPECT_EQ(second.Settings().GetInt("coins"), 12);
}

TEST_F(RuntimeTest, DownloadsAreKeptApartFromTheSettings) {
  // The platform's folders, pointed into the test's own folder.
  const char* saved[] = {std::getenv("XDG_DATA_HOME"), std::getenv("XDG_CACHE_HOME")};
  const std::string before[] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : ""};
  setenv("XDG_DATA_HOME", (dir.Path() / "xdg-data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir.Path() / "xdg-cache").c_str(), 1);
  struct Case {
    std::filesystem::path dataDir, cacheDir, expectedData, expectedCache;
  };
  const Case cases[] = {
      {{}, {}, dir.Path() / "xdg-data/citydrive", dir.Path() / "xdg-cache/citydrive"},
      {dir.Path() / "own", {}, dir.Path() / "own", dir.Path() / "own/cache"},
      {dir.Path() / "own", dir.Path() / "downloads", dir.Path() / "own", dir.Path() / "downloads"},
  };
  for (const Case& c : cases) {
    RuntimeOptions options = OptionsIn(c.dataDir);
    options.cacheDir = c.cacheDir;
    Runtime runtime(options);
    EXPECT_EQ(runtime.DataDir(), c.expectedData);
    EXPECT_EQ(runtime.App().DataFolder(), c.expectedData);
    EXPECT_EQ(runtime.App().CacheFolder(), c.expectedCache) << c.dataDir;
  }
  for (int i = 0; i < 2; ++i) {
    const char* name = i == 0 ? "XDG_DATA_HOME" : "XDG_CACHE_HOME";
    if (saved[i]) setenv(name, before[i].c_str(), 1); else unsetenv(name);
  }
}

TEST_F(RuntimeTest, ShutdownKeepsWhatTheSceneWritesWhileItIsTornDown) {
  Runtime runtime(OptionsIn(dir.Path()));
  runtime.Frame();
  runtime.Shutdown();
  EXPECT_TRUE(runtime.IsShutDown());
  runtime.Shutdown();  // a second time, and the destructor after it, do nothing

  auto reopened = engine::SettingsStore::Open({dir.Path() / "settings.db"});
  EXPECT_EQ(reopened->GetInt("saved_on_exit"), 1);
}

TEST_F(RuntimeTest, QuitRequestedFollowsTheAppServices) {
  Runtime runtime(OptionsIn(dir.Path()));
  EXPECT_FALSE(runtime.QuitRequested());
  runtime.GetServices().app->Quit();
  EXPECT_TRUE(runtime.QuitRequested());
}

}  // namespace app::testing
