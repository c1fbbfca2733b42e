// A scene for the cross-promotion manager: a scripted web service, a package lister bridge that
// answers from a table, a seeded random source, an in-memory settings store and a data folder
// of its own. Feeds are written as tables of entries.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/ias_handler.h"
#include "ads/ias_manager.h"
#include "ads/jar_loader.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/net/fake_web_service.h"
#include "engine/platform/app_services.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"

namespace ads::testing {

// The plug-in on a phone: GetPackageList answers by search prefix.
class FakeJavaBridge final : public engine::JavaBridge {
 public:
  std::map<std::string, std::string> packages;  // prefix -> the plug-in's answer
  int attachResult = 0;
  int density = 420;
  std::vector<std::string> calls;

  int AttachCurrentThread() override { return attachResult; }
  engine::JavaHandle CurrentActivity() override { return 7; }
  engine::JavaHandle FindClass(const std::string& name) override {
    return name == "com.Nerith.PackageLister.PackageLister" ? 9 : 0;
  }
  std::string CallStaticString(engine::JavaHandle, const std::string& method, engine::JavaHandle,
                               const std::string& text) override {
    calls.push_back(method + "(" + text + ")");
    const auto it = packages.find(text);
    return it == packages.end() ? "" : it->second;
  }
  int CallStaticInt(engine::JavaHandle, const std::string& method, engine::JavaHandle) override {
    calls.push_back(method);
    return density;
  }
  void CallStaticVoid(engine::JavaHandle, const std::string& method, engine::JavaHandle,
                      const std::string& text, int number) override {
    calls.push_back(method + "(" + text + "," + std::to_string(number) + ")");
  }
  void CallStaticVoid(engine::JavaHandle, const std::string& method) override { calls.push_back(method); }
};

struct Slot {
  std::string slotid, adurl, imgurl;
};

inline std::string Feed(const std::vector<Slot>& slots) {
  nlohmann::json doc{{"slots", nlohmann::json::array()}};
  for (const Slot& s : slots) doc["slots"].push_back({{"slotid", s.slotid}, {"adurl", s.adurl}, {"imgurl", s.imgurl}});
  return doc.dump();
}

inline std::string Store(const std::string& package) {
  return "https://store.example.com/apps/details?id=" + package;
}

inline std::string FixtureBytes(const std::string& name) {
  std::ifstream in(std::filesystem::path(CITYDRIVE_SOURCE_DIR) / "tests/ads/fixtures" / name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class PromoFixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60;
  static constexpr const char* kFeedUrl = "http://promo.test/ad/1.json";

  PromoFixture() {
    engine::log::SetStderrEnabled(false);
    dataDir = std::filesystem::temp_directory_path() / ("citydrive-promo-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dataDir);
    app = std::make_unique<engine::HeadlessAppServices>(dataDir);
    previousBridge = JarLoader::Bridge;
    JarLoader::Bridge = &bridge;
    JarLoader::ActivityContext = 0;
    JarLoader::JavaClass = 0;
    MakeScene();
  }
  ~PromoFixture() override {
    scene.reset();
    JarLoader::Bridge = previousBridge;
    JarLoader::ActivityContext = 0;
    JarLoader::JavaClass = 0;
    std::filesystem::remove_all(dataDir);
    engine::log::SetStderrEnabled(true);
  }

  // A fresh scene on the same services and data folder: a new run of the game.
  void MakeScene() {
    scene.reset();
    engine::Services services;
    services.settings = settings.get();
    services.input = &input;
    services.app = app.get();
    services.random = &random;
    services.web = &web;
    scene = std::make_unique<engine::Scene>(services);
  }

  // Serves the feed and a picture for every image address in it.
  void ServeFeed(const std::vector<Slot>& slots, const std::string& url = kFeedUrl) {
    web.ServeBody(url, Feed(slots));
    for (const Slot& s : slots) web.ServeBody(s.imgurl, FixtureBytes("night_racer.png"));
  }

  IAS_Manager& AddManager(const std::function<void(IAS_Manager&)>& configure = {}) {
    scene->BeginLoad();
    auto& m = scene->CreateObject("IAS_Manager").AddComponent<IAS_Manager>();
    m.IAS_AdURL = kFeedUrl;
    m.IAS_AdURL_Backscreen = kFeedUrl;
    m.BundleID = "com.varnholt.thisgame";
    if (configure) configure(m);
    scene->EndLoad();
    return m;
  }

  // A frame of the game loop: the web's answers, then the scene. A feed read off the main thread
  // is read by the next frame, however busy the machine.
  void Frame() {
    if (IAS_Manager* m = scene->FindFirst<IAS_Manager>(true)) m->WaitForFeedReading();
    web.Poll();
    scene->RunFrame(kFrame);
  }
  // Runs frames until both sets are ready (or a bound that no fetch here needs).
  void UntilReady(IAS_Manager& m, bool both = true) {
    for (int i = 0; i < 200; ++i) {
      if (m.Main_IASReady() && (!both || m.Backscreen_IASReady())) return;
      Frame();
    }
    ADD_FAILURE() << "the banner sets never became ready";
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // How often the url was asked for since the last ClearRequested.
  int Requests(const std::string& url) const {
    return int(std::count(web.Requested().begin(), web.Requested().end(), url));
  }

  std::vector<std::string> FilesIn(const std::filesystem::path& folder) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
      if (entry.is_regular_file()) names.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path dataDir;
  std::unique_ptr<engine::SettingsStore> settings = engine::SettingsStore::InMemory();
  engine::Input input;
  engine::Random random{42};
  engine::net::FakeWebService web;
  FakeJavaBridge bridge;
  engine::JavaBridge* previousBridge = nullptr;
  std::unique_ptr<engine::HeadlessAppServices> app;
  engine::CaptureLog log;
  std::unique_ptr<engine::Scene> scene;  // last: it goes before what its services point to
};

}  // namespace ads::testing
